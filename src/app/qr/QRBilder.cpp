/*
 * Two Qt Quick items that paint the bare code and a preview of the whole notice. Their setters
 * ignore an unchanged value, otherwise store it, signal and ask for a repaint; painting itself
 * goes to the same routines that serve print and PDF, so the preview matches the paper.
 */
#include "app/qr/QRBilder.hpp"

#include <QPainter>

#include "app/qr/QRAushang.hpp"
#include "app/qr/QRZeichnung.hpp"

namespace kelvane {

// Without antialiasing the edges between dark and light modules stay hard instead of blending into
// grey.
QRCodeBild::QRCodeBild(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QRCodeBild::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    // Encoded once per text, not per frame.
    matrix_ = QRZeichnung::matrix(text_.toStdString());
    Q_EMIT textChanged();
    update();
}

void QRCodeBild::setFarbe(const QColor& farbe)
{
    // A new colour needs only a repaint, since the matrix does not depend on it.
    if (farbe == farbe_) return;
    farbe_ = farbe;
    Q_EMIT farbeChanged();
    update();
}

void QRCodeBild::paint(QPainter* painter) { QRZeichnung::zeichnen(*painter, matrix_, boundingRect(), farbe_); }

QRAushangBild::QRAushangBild(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QRAushangBild::setUrl(const QString& v)
{
    if (v == url_) return;
    url_ = v;
    Q_EMIT inhaltChanged();
    update();
}

void QRAushangBild::setWifi(const QString& v)
{
    if (v == wifi_) return;
    wifi_ = v;
    Q_EMIT inhaltChanged();
    update();
}

void QRAushangBild::setOnline(bool v)
{
    if (v == online_) return;
    online_ = v;
    Q_EMIT inhaltChanged();
    update();
}

void QRAushangBild::paint(QPainter* painter)
{
    QRAushang aushang{url_.toStdString(), std::nullopt, online_};
    if (!online_) aushang.wifi = wifi_.toStdString();
    painter->save();
    // Maps the notice's points onto the item, each axis by itself. It fills the item completely,
    // so the item needs the notice's aspect ratio to show it undistorted.
    painter->scale(width() / QRAushang::breite, height() / QRAushang::hoehe);
    aushang.zeichnen(*painter);
    painter->restore();
}

} // namespace kelvane
