/*
 * Two painted items that hold their properties and repaint when one changes. Each setter returns
 * early on an equal value, so a binding that writes the same value again causes neither a signal
 * nor a repaint.
 */
#include "app/qr/QRPictures.hpp"

#include <QPainter>

#include "app/qr/QRDrawing.hpp"
#include "app/qr/QRPoster.hpp"

namespace kelvane {

QRCodePicture::QRCodePicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QRCodePicture::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    // Encoded once per text, not per frame.
    matrix_ = QRDrawing::matrix(text_.toStdString());
    // Comes after the encoding because ok shares this signal and is read from the new matrix.
    Q_EMIT textChanged();
    update();
}

void QRCodePicture::setColour(const QColor& colour)
{
    if (colour == colour_) return;
    colour_ = colour;
    Q_EMIT colourChanged();
    update();
}

void QRCodePicture::paint(QPainter* painter) { QRDrawing::draw(*painter, matrix_, boundingRect(), colour_); }

QRPosterPicture::QRPosterPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QRPosterPicture::setUrl(const QString& v)
{
    if (v == url_) return;
    url_ = v;
    Q_EMIT contentChanged();
    update();
}

void QRPosterPicture::setWifi(const QString& v)
{
    if (v == wifi_) return;
    wifi_ = v;
    Q_EMIT contentChanged();
    update();
}

void QRPosterPicture::setOnline(bool v)
{
    if (v == online_) return;
    online_ = v;
    Q_EMIT contentChanged();
    update();
}

void QRPosterPicture::paint(QPainter* painter)
{
    QRPoster poster{url_.toStdString(), std::nullopt, online_};
    if (!online_) poster.wifi = wifi_.toStdString();
    painter->save();
    // Maps the notice's points onto the item, each axis by its own factor, so the item needs A4's
    // proportions to show it undistorted.
    painter->scale(width() / QRPoster::width, height() / QRPoster::height);
    poster.draw(*painter);
    painter->restore();
}

} // namespace kelvane
