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

QString SpeakerPhotos::store(QImage bild)
{
    std::lock_guard lock(mutex_);
    const int number = next_++;
    pictures_.emplace(number, std::move(bild));
    return QStringLiteral("image://sprecherfoto/%1").arg(number);
}

std::optional<QImage> SpeakerPhotos::bild(int number) const
{
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(number);
    if (it == pictures_.end()) return std::nullopt;
    return it->second;
}

QImage SpeakerPhotoProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    bool ok = false;
    const int number = id.toInt(&ok);
    const QImage bild = ok ? SpeakerPhotos::shared().bild(number).value_or(QImage()) : QImage();
    if (bild.isNull()) {
        if (size) *size = QSize();
        return bild;
    }
    // The badge is round: the picture fills the square and is cut to a disc here, since Qt 6.4's
    // Quick has no mask of its own.
    const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : std::min(bild.width(), bild.height());
    const QImage filled = bild.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.drawImage(QPointF((side - filled.width()) / 2.0, (side - filled.height()) / 2.0), filled);
    painter.end();
    if (size) *size = round.size();
    return round;
}

QImage speakerPicture(const RGBImage& bild)
{
    QImage out(bild.width, bild.height, QImage::Format_RGB888);
    for (int y = 0; y < bild.height; ++y)
        std::memcpy(out.scanLine(y), bild.row(y), static_cast<std::size_t>(bild.width) * 3);
    return out;
}

std::optional<QImage> speakerPictureRead(const std::string& bytes, int side)
{
    const auto bild = uprightThumbnail(bytes, side);
    if (!bild || bild->width <= 0 || bild->height <= 0) return std::nullopt;
    return speakerPicture(*bild);
}

} // namespace kelvane
