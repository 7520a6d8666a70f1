#include "app/speakerpicture/AusschnittFlaeche.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/UiText.hpp"

namespace kelvane {

const QColor AusschnittFlaeche::dunkel = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
const QColor AusschnittFlaeche::amber = QColor::fromRgbF(1.0f, 0.8f, 0.0f);
const QColor AusschnittFlaeche::gruen = QColor("#34c759");
const QColor AusschnittFlaeche::rot = QColor("#ff3b30");

namespace {

QRectF flaecheRect(const ErkennungRechteck& r) { return QRectF(r.x, r.y, r.b, r.h); }

QColor flaecheMit(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A border drawn inside the rectangle, as the platform's strokeBorder does.
void flaecheRand(QPainter& p, const QRectF& r, const QColor& colour, double breite)
{
    p.setPen(QPen(colour, breite));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(breite / 2, breite / 2, -breite / 2, -breite / 2));
}

// A caption on a capsule with its top-left corner at `ecke`; answers the capsule.
QRectF flaecheMarke(QPainter& p, const QString& text, QPointF ecke, const QFont& font, const QColor& schrift,
                    const QColor& grund, double innenX, double innenY)
{
    const QFontMetricsF metrics(font);
    const QRectF rahmen(ecke, QSizeF(metrics.horizontalAdvance(text) + 2 * innenX, metrics.height() + 2 * innenY));
    p.setPen(Qt::NoPen);
    p.setBrush(grund);
    p.drawRoundedRect(rahmen, rahmen.height() / 2, rahmen.height() / 2);
    p.setFont(font);
    p.setPen(schrift);
    p.drawText(rahmen, Qt::AlignCenter, text);
    return rahmen;
}

QFont flaecheSchrift(double pixel, bool fett)
{
    QFont font;
    font.setPixelSize(static_cast<int>(pixel));
    font.setBold(fett);
    return font;
}

} // namespace

AusschnittFlaeche::AusschnittFlaeche(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void AusschnittFlaeche::setSeite(VideoSprecherPageModel* seite)
{
    if (seite == seite_) return;
    disconnect(verbindung_);
    seite_ = seite;
    if (seite_) verbindung_ = connect(seite_, &VideoSprecherPageModel::editorChanged, this, [this] { update(); });
    Q_EMIT seiteChanged();
    update();
}

void AusschnittFlaeche::setAkzent(const QColor& colour)
{
    if (colour == akzent_) return;
    akzent_ = colour;
    Q_EMIT akzentChanged();
    update();
}

void AusschnittFlaeche::paint(QPainter* painter)
{
    if (!seite_) return;
    QPainter& p = *painter;
    const double w = width();
    const double h = height();
    if (!(w > 0) || !(h > 0)) return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath rand;
    rand.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    p.setClipPath(rand);

    const VideoRaster raster = seite_->raster();
    const auto rasterBild = ausschnittRasterBild(raster, w, h);
    const QImage& bild = seite_->vorschau();
    if (!bild.isNull()) {
        p.drawImage(QRectF(0, 0, w, h), bild);
    } else {
        p.fillRect(QRectF(0, 0, w, h), dunkel);
        for (const auto& kachel : rasterBild.kacheln) {
            QColor fuellung = flaecheMit(Qt::white, 0.07);
            if (kachel.fuellung == "pvw") fuellung = flaecheMit(gruen, 0.16);
            if (kachel.fuellung == "pgm") fuellung = flaecheMit(rot, 0.16);
            p.fillRect(flaecheRect(kachel.rahmen), fuellung);
        }
        const QFont font = flaecheSchrift(13, false);
        const QString text = seite_->platzhalter();
        const double breite = QFontMetricsF(font).horizontalAdvance(text) + 20;
        flaecheMarke(p, text, QPointF((w - breite) / 2, 8), font, flaecheMit(Qt::white, 0.75),
                     flaecheMit(Qt::black, 0.6), 10, 4);
    }

    // The grid's dashed lines and the tile titles.
    QPen linie(flaecheMit(Qt::white, 0.7), 1);
    linie.setDashPattern({5, 4});
    p.setPen(linie);
    for (const auto& l : rasterBild.linien) p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    const QFont titelSchrift = flaecheSchrift(10, true);
    const QFontMetricsF titelMass(titelSchrift);
    for (const auto& kachel : rasterBild.kacheln) {
        const QString titel = QString::fromStdString(kachel.titel);
        const double bw = titelMass.horizontalAdvance(titel) + 10;
        const double bh = titelMass.height() + 2;
        const auto& r = kachel.rahmen;
        flaecheMarke(p, titel, QPointF(r.x + r.b - 6 - bw, r.y + r.h - 6 - bh), titelSchrift, Qt::white,
                     flaecheMit(Qt::black, 0.55), 5, 1);
    }

    // The detection over the committed crop.
    if (auto erkennung = seite_->erkennung()) {
        const auto overlay = ErkennungTexte::overlay(*erkennung, raster, seite_->gespeichert(), w, h, seite_->jetzt());
        if (overlay.sprecherKachel) {
            const QRectF r = flaecheRect(*overlay.sprecherKachel);
            flaecheRand(p, r, amber, 3);
            const QString text = uiText(QT_TRANSLATE_NOOP("Kelvane", "Sprecher"));
            const QFont font = flaecheSchrift(10, true);
            const QFontMetricsF mass(font);
            const QRectF marke(r.topLeft(), QSizeF(mass.horizontalAdvance(text) + 12, mass.height() + 2));
            QPainterPath form;
            // Only the bottom-right corner is rounded.
            const double rad = 7;
            form.moveTo(marke.topLeft());
            form.lineTo(marke.topRight());
            form.lineTo(marke.right(), marke.bottom() - rad);
            form.quadTo(marke.bottomRight(), QPointF(marke.right() - rad, marke.bottom()));
            form.lineTo(marke.bottomLeft());
            form.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(amber);
            p.drawPath(form);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(marke, Qt::AlignCenter, text);
        }
        for (const auto& g : overlay.gesichter) {
            p.setOpacity(g.sprecher ? 1.0 : 0.8);
            flaecheRand(p, flaecheRect(g.rahmen), gruen, g.sprecher ? 3 : 2);
        }
        p.setOpacity(1.0);
        if (overlay.urteil)
            flaecheMarke(p, QString::fromStdString(overlay.urteil->text), QPointF(overlay.urteil->x, overlay.urteil->y),
                         flaecheSchrift(10, true), Qt::black, amber, 6, 1);
    }

    // Everything outside the crop darkened, then its border and handles.
    const ErkennungRechteck crop = AusschnittEditor::inPunkten(seite_->angezeigt(), w, h);
    QPainterPath dunkelPfad;
    dunkelPfad.setFillRule(Qt::OddEvenFill);
    dunkelPfad.addRect(QRectF(0, 0, w, h));
    dunkelPfad.addRect(flaecheRect(crop));
    p.setPen(Qt::NoPen);
    p.setBrush(flaecheMit(Qt::black, 0.5));
    p.drawPath(dunkelPfad);
    flaecheRand(p, flaecheRect(crop), akzent_, 2);
    for (auto griff : AusschnittEditor::griffe) {
        const auto punkt = AusschnittEditor::griffPunkt(griff, crop);
        const QRectF r(punkt.x - 5, punkt.y - 5, 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 2, 2);
        p.setPen(QPen(akzent_, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    }
}

void AusschnittFlaeche::mousePressEvent(QMouseEvent* event)
{
    if (!seite_ || !seite_->editorAktiv()) {
        event->ignore();
        return;
    }
    seite_->editorDruck({event->position().x(), event->position().y()}, width(), height());
    // The page's scroll view would take a vertical drag over for scrolling.
    setKeepMouseGrab(true);
    event->accept();
}

void AusschnittFlaeche::mouseMoveEvent(QMouseEvent* event)
{
    if (seite_) seite_->editorZug({event->position().x(), event->position().y()});
    event->accept();
}

void AusschnittFlaeche::mouseReleaseEvent(QMouseEvent* event)
{
    if (seite_) seite_->editorLos({event->position().x(), event->position().y()});
    setKeepMouseGrab(false);
    event->accept();
}

void AusschnittFlaeche::mouseUngrabEvent()
{
    // A drag taken away (the window lost the mouse) ends where it was, with the draft it had.
    if (seite_) seite_->editorAbbrechen();
    setKeepMouseGrab(false);
}

} // namespace kelvane
