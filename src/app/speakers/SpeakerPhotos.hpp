#pragma once

// The speaker pictures the pages show, for QML's Image: each picture gets a number once and
// is drawn from "image://sprecherfoto/<number>". A card's photo is kept under the card's
// "photo" value, which changes with every new picture, so an address never shows an older one.
//
// Thread safety: the store takes a mutex; Qt Quick may ask the provider from its loader thread.

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/photo/RGBImage.hpp"

namespace kelvane {

class SpeakerPhotos {
public:
    static SpeakerPhotos& shared();

    // Keeps `picture` and answers its address.
    QString store(QImage picture);
    std::optional<QImage> picture(int number) const;

private:
    mutable std::mutex mutex_;
    std::map<int, QImage> pictures_;
    int next_ = 1;
};

class SpeakerPhotoProvider final : public QQuickImageProvider {
public:
    SpeakerPhotoProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// A JPEG or PNG as an upright picture of at most `side` pixels a side, read the way the engine
// reads card photos; none for anything else. The badges are at most 84 points wide, drawn at
// twice that: 200 pixels are plenty, and a JPEG decodes at a quarter of its size much faster.
inline constexpr int speakerPicturePage = 200;
std::optional<QImage> speakerPictureRead(const std::string& bytes, int side = speakerPicturePage);
QImage speakerPicture(const RGBImage& picture);

} // namespace kelvane
