/*
 * Keeps decoded pictures in one process-wide numbered store and draws them as round badges.
 * speakerPictureRead turns file bytes into a QImage, store() files it and returns its address, and
 * Qt Quick later passes the number in that address to requestImage. Entries are never replaced or
 * removed, so an address stays good while the process runs.
 */
#include "app/speakers/SpeakerPhotos.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

#include "server/photo/PhotoCodec.hpp"

namespace kelvane {

SpeakerPhotos& SpeakerPhotos::shared()
{
    static SpeakerPhotos photos;
    return photos;
}

QString SpeakerPhotos::store(QImage picture)
{
    std::lock_guard lock(mutex_);
    const int number = next_++;
    pictures_.emplace(number, std::move(picture));
    return QStringLiteral("image://sprecherfoto/%1").arg(number);
}

std::optional<QImage> SpeakerPhotos::picture(int number) const
{
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(number);
    if (it == pictures_.end()) return std::nullopt;
    // The copy shares its pixels with the stored picture, so the lock is held only briefly.
    return it->second;
}

QImage SpeakerPhotoProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    bool ok = false;
    const int number = id.toInt(&ok);
    // An id that is no number and a number never stored both end as a null image.
    const QImage picture = ok ? SpeakerPhotos::shared().picture(number).value_or(QImage()) : QImage();
    if (picture.isNull()) {
        if (size) *size = QSize();
        return picture;
    }
    // The badge is round: the picture fills the square and is cut to a disc here, since Qt 6.4's
    // Quick has no mask of its own.
    const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : std::min(picture.width(), picture.height());
    // The shorter edge is fitted to `side`: for side 100 a 400×200 picture becomes 200×100 and is
    // drawn at x = −50, which shows its middle.
    const QImage filled = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.drawImage(QPointF((side - filled.width()) / 2.0, (side - filled.height()) / 2.0), filled);
    // The painter must let go of `round` before the return, which may move the image while the
    // painter still exists.
    painter.end();
    if (size) *size = round.size();
    return round;
}

QImage speakerPicture(const RGBImage& picture)
{
    QImage out(picture.width, picture.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to four bytes: five pixels take 15 bytes in
    // a line of 16.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(out.scanLine(y), picture.row(y), static_cast<std::size_t>(picture.width) * 3);
    return out;
}

std::optional<QImage> speakerPictureRead(const std::string& bytes, int side)
{
    const auto picture = uprightThumbnail(bytes, side);
    if (!picture || picture->width <= 0 || picture->height <= 0) return std::nullopt;
    return speakerPicture(*picture);
}

} // namespace kelvane
