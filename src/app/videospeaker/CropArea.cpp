/*
 * Paints the crop editor and hands mouse drags on to the page model. Each paint builds the picture
 * back to front in item points: preview or placeholder tiles, grid and titles, detection marks,
 * then the darkened surroundings with the crop's border and handles. The item keeps no crop of its
 * own. Press, move, release and a lost grab go to the page model, and its editorChanged signal
 * schedules the next paint.
 */
#include "app/videospeaker/CropArea.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/base/UiText.hpp"

namespace kelvane {

const QColor CropArea::dark = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
const QColor CropArea::amber = QColor::fromRgbF(1.0f, 0.8f, 0.0f);
const QColor CropArea::green = QColor("#34c759");
const QColor CropArea::red = QColor("#ff3b30");

namespace {

QRectF areaRect(const DetectionRect& r) { return QRectF(r.x, r.y, r.b, r.h); }

// Takes the colour by value, so the shared constants keep their own alpha. The alpha given
// replaces the old one, it does not multiply it.
QColor areaWith(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A border drawn inside the rectangle, as the platform's strokeBorder does.
void areaOutline(QPainter& p, const QRectF& r, const QColor& colour, double lineWidth)
{
    p.setPen(QPen(colour, lineWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width: at width 3 it lies 1.5
    // inside and the stroke's outer edge meets r.
    p.drawRect(r.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
}

// A caption on a capsule with its top-left corner at `corner`; answers the capsule.
QRectF areaBrand(QPainter& p, const QString& text, QPointF corner, const QFont& font, const QColor& textColour,
                 const QColor& reason, double innerX, double innerY)
{
    const QFontMetricsF metrics(font);
    const QRectF box(corner, QSizeF(metrics.horizontalAdvance(text) + 2 * innerX, metrics.height() + 2 * innerY));
    p.setPen(Qt::NoPen);
    p.setBrush(reason);
    // A radius of half the height makes both ends full half circles.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(font);
    p.setPen(textColour);
    p.drawText(box, Qt::AlignCenter, text);
    return box;
}

// Sized in pixels, not typographic points, so captions keep their proportion to the item's
// coordinates. A fraction is cut off.
QFont areaFont(double pixel, bool bold)
{
    QFont font;
    font.setPixelSize(static_cast<int>(pixel));
    font.setBold(bold);
    return font;
}

} // namespace

CropArea::CropArea(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // A QQuickItem accepts no buttons by default; without this no press would arrive.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void CropArea::setPage(VideoSpeakerPageModel* pageModel)
{
    if (pageModel == page_) return;
    // Must come before page_ changes hands, or the previous page would go on triggering repaints
    // here.
    disconnect(connection_);
    page_ = pageModel;
    if (page_) connection_ = connect(page_, &VideoSpeakerPageModel::editorChanged, this, [this] { update(); });
    Q_EMIT pageModelChanged();
    update();
}

void CropArea::setAccent(const QColor& colour)
{
    if (colour == accent_) return;
    accent_ = colour;
    Q_EMIT accentChanged();
    update();
}

void CropArea::paint(QPainter* painter)
{
    if (!page_) return;
    QPainter& p = *painter;
    const double w = width();
    const double h = height();
    // Written as a negation so that NaN is turned away too, not only zero and negative sizes.
    if (!(w > 0) || !(h > 0)) return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath rand;
    rand.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    // The clip holds for everything painted below, so a handle centred on the item's edge shows
    // only its inner part.
    p.setClipPath(rand);

    const VideoRaster raster = page_->raster();
    const auto rasterPicture = cropRasterPicture(raster, w, h);
    const QImage& image = page_->preview();
    if (!image.isNull()) {
        // Stretched to the whole item, whatever the image's own aspect ratio.
        p.drawImage(QRectF(0, 0, w, h), image);
    } else {
        p.fillRect(QRectF(0, 0, w, h), dark);
        for (const auto& tile : rasterPicture.tiles) {
            QColor fill = areaWith(Qt::white, 0.07);
            if (tile.fill == "pvw") fill = areaWith(green, 0.16);
            if (tile.fill == "pgm") fill = areaWith(red, 0.16);
            p.fillRect(areaRect(tile.frame), fill);
        }
        const QFont font = areaFont(13, false);
        const QString text = page_->placeholder();
        // The 20 is twice the inner padding of 10 passed below; both must change together or the
        // capsule is off centre. With w 400 and text 180 wide, it is 200 wide and starts at 100.
        const double lineWidth = QFontMetricsF(font).horizontalAdvance(text) + 20;
        areaBrand(p, text, QPointF((w - lineWidth) / 2, 8), font, areaWith(Qt::white, 0.75), areaWith(Qt::black, 0.6),
                  10, 4);
    }

    // The grid's dashed lines and the tile titles.
    QPen line(areaWith(Qt::white, 0.7), 1);
    // Dash lengths count in pen widths, so a wider pen would stretch the pattern as well.
    line.setDashPattern({5, 4});
    p.setPen(line);
    for (const auto& l : rasterPicture.lines) p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    const QFont titleFont = areaFont(10, true);
    const QFontMetricsF titleMass(titleFont);
    for (const auto& tile : rasterPicture.tiles) {
        const QString heading = QString::fromStdString(tile.title);
        // The extra 10 and 2 repeat areaBrand's padding of 5 and 1 on both sides, which keeps the
        // capsule 6 from the tile's right and bottom edges. Text 50 wide gives 60, so in a tile
        // 200 wide it runs from 134 to 194.
        const double bw = titleMass.horizontalAdvance(heading) + 10;
        const double bh = titleMass.height() + 2;
        const auto& r = tile.frame;
        areaBrand(p, heading, QPointF(r.x + r.b - 6 - bw, r.y + r.h - 6 - bh), titleFont, Qt::white,
                  areaWith(Qt::black, 0.55), 5, 1);
    }

    // The detection over the committed crop.
    if (auto detection = page_->detection()) {
        // Placed by savedCrop, while the border further down follows shownCrop; the two can
        // differ.
        const auto overlay = DetectionTexts::overlay(*detection, raster, page_->savedCrop(), w, h, page_->now());
        if (overlay.speakerTile) {
            const QRectF r = areaRect(*overlay.speakerTile);
            areaOutline(p, r, amber, 3);
            const QString text = uiText(QT_TRANSLATE_NOOP("Kelvane", "Sprecher"));
            const QFont font = areaFont(10, true);
            const QFontMetricsF mass(font);
            // Sits flush in the tile's top-left corner, with 6 of padding on each side of the
            // text.
            const QRectF brand(r.topLeft(), QSizeF(mass.horizontalAdvance(text) + 12, mass.height() + 2));
            QPainterPath form;
            // Only the bottom-right corner is rounded.
            const double rad = 7;
            form.moveTo(brand.topLeft());
            form.lineTo(brand.topRight());
            form.lineTo(brand.right(), brand.bottom() - rad);
            form.quadTo(brand.bottomRight(), QPointF(brand.right() - rad, brand.bottom()));
            form.lineTo(brand.bottomLeft());
            form.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(amber);
            p.drawPath(form);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(brand, Qt::AlignCenter, text);
        }
        for (const auto& g : overlay.faces) {
            // Opacity stays set on the painter and also applies to whatever is drawn next.
            p.setOpacity(g.speaker ? 1.0 : 0.8);
            areaOutline(p, areaRect(g.frame), green, g.speaker ? 3 : 2);
        }
        // Without this reset a last face drawn at 0.8 would fade the verdict, the darkening and
        // the handles too.
        p.setOpacity(1.0);
        if (overlay.verdict)
            areaBrand(p, QString::fromStdString(overlay.verdict->text), QPointF(overlay.verdict->x, overlay.verdict->y),
                      areaFont(10, true), Qt::black, amber, 6, 1);
    }

    // Everything outside the crop darkened, then its border and handles.
    const DetectionRect crop = CropEditor::inPoints(page_->shownCrop(), w, h);
    QPainterPath darkPath;
    // A point outside the crop lies in one rectangle and is filled; one inside lies in two and
    // stays clear. Winding fill would darken the crop as well.
    darkPath.setFillRule(Qt::OddEvenFill);
    darkPath.addRect(QRectF(0, 0, w, h));
    darkPath.addRect(areaRect(crop));
    p.setPen(Qt::NoPen);
    p.setBrush(areaWith(Qt::black, 0.5));
    p.drawPath(darkPath);
    areaOutline(p, areaRect(crop), accent_, 2);
    for (auto handle : CropEditor::handles) {
        const auto point = CropEditor::handlePoint(handle, crop);
        const QRectF r(point.x - 5, point.y - 5, 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 2, 2);
        p.setPen(QPen(accent_, 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen, so the outline stays within the white square.
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    }
}

void CropArea::mousePressEvent(QMouseEvent* event)
{
    if (!page_ || !page_->editorActive()) {
        // An ignored press goes on to the items below, and this item gets no moves or release for
        // it.
        event->ignore();
        return;
    }
    // Only the press passes the item's size; moves and the release give just a position in the
    // same item points.
    page_->editorPress({event->position().x(), event->position().y()}, width(), height());
    // The page's scroll view would take a vertical drag over for scrolling.
    setKeepMouseGrab(true);
    event->accept();
}

void CropArea::mouseMoveEvent(QMouseEvent* event)
{
    if (page_) page_->editorMove({event->position().x(), event->position().y()});
    event->accept();
}

void CropArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (page_) page_->editorRelease({event->position().x(), event->position().y()});
    // Lets the next gesture be taken for scrolling again.
    setKeepMouseGrab(false);
    event->accept();
}

void CropArea::mouseUngrabEvent()
{
    // A drag taken away (the window lost the mouse) ends where it was, with the draft it had.
    if (page_) page_->editorCancel();
    // No release follows a grab that was taken away, so the flag has to be cleared here too.
    setKeepMouseGrab(false);
}

} // namespace kelvane
