#include "app/speakers/SprecherFotos.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

#include "server/photo/PhotoCodec.hpp"

namespace kelvane {

SprecherFotos& SprecherFotos::shared()
{
    static SprecherFotos fotos;
    return fotos;
}

QString SprecherFotos::ablegen(QImage bild)
{
    std::lock_guard lock(mutex_);
    // The counter gives each stored picture a fresh address, so Quick's cache, which goes by
    // address, cannot show an older picture for it.
    const int nummer = naechste_++;
    bilder_.emplace(nummer, std::move(bild));
    return QStringLiteral("image://sprecherfoto/%1").arg(nummer);
}

std::optional<QImage> SprecherFotos::bild(int nummer) const
{
    std::lock_guard lock(mutex_);
    auto it = bilder_.find(nummer);
    if (it == bilder_.end()) return std::nullopt;
    return it->second;
}

QImage SprecherFotoProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    bool ok = false;
    const int nummer = id.toInt(&ok);
    const QImage bild = ok ? SprecherFotos::shared().bild(nummer).value_or(QImage()) : QImage();
    // An id that is no number and a number that is not stored both end here with a null image and
    // an empty size.
    if (bild.isNull()) {
        if (size) *size = QSize();
        return bild;
    }
    // The badge is round: the picture fills the square and is cut to a disc here, since Qt 6.4's
    // Quick has no mask of its own.
    const int seite = requestedSize.isValid() && !requestedSize.isEmpty()
                          ? std::max(requestedSize.width(), requestedSize.height())
                          : std::min(bild.width(), bild.height());
    // Expanding fills the square and lets the longer side stick out: 400x200 for a side of 100
    // becomes 200x100 and is drawn at x = (100 - 200) / 2 = -50, so the middle shows.
    const QImage gefuellt = bild.scaled(seite, seite, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage rund(seite, seite, QImage::Format_ARGB32_Premultiplied);
    rund.fill(Qt::transparent);
    QPainter maler(&rund);
    maler.setRenderHint(QPainter::Antialiasing);
    QPainterPath kreis;
    kreis.addEllipse(QRectF(0, 0, seite, seite));
    maler.setClipPath(kreis);
    maler.drawImage(QPointF((seite - gefuellt.width()) / 2.0, (seite - gefuellt.height()) / 2.0), gefuellt);
    maler.end();
    if (size) *size = rund.size();
    return rund;
}

QImage sprecherBild(const RGBImage& bild)
{
    QImage out(bild.width, bild.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to 4 bytes: a width of 5 has 15 bytes of
    // pixels in a line of 16.
    for (int y = 0; y < bild.height; ++y)
        std::memcpy(out.scanLine(y), bild.row(y), static_cast<std::size_t>(bild.width) * 3);
    return out;
}

std::optional<QImage> sprecherBildLesen(const std::string& bytes, int seite)
{
    const auto bild = uprightThumbnail(bytes, seite);
    if (!bild || bild->width <= 0 || bild->height <= 0) return std::nullopt;
    return sprecherBild(*bild);
}

} // namespace kelvane
