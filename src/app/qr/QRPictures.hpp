#pragma once

// The QR code and the notice as Qt Quick items, painted by the same routines as the PDF and the
// printout, so the page shows exactly what is printed. QML knows them as QRCode and QRPoster.
//
// Thread safety: Qt Quick's; paint() runs on the GUI thread with the software and the threaded
// renderer alike, since the items paint into an image that the render thread only uploads.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <optional>

#include <QtQml/qqmlregistration.h>

#include "app/status/QRCode.hpp"

namespace kelvane {

class QRCodePicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QRCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
    // A code could be made of the text.
    Q_PROPERTY(bool ok READ ok NOTIFY textChanged)

public:
    explicit QRCodePicture(QQuickItem* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    bool ok() const { return matrix_.has_value(); }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();
    void colourChanged();

private:
    QString text_;
    QColor colour_ = Qt::black;
    std::optional<QRMatrix> matrix_;
};

class QRPosterPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QRPoster)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY contentChanged)
    // Empty: no Wi-Fi line.
    Q_PROPERTY(QString wifi READ wifi WRITE setWifi NOTIFY contentChanged)
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY contentChanged)

public:
    explicit QRPosterPicture(QQuickItem* parent = nullptr);
    QString url() const { return url_; }
    void setUrl(const QString& v);
    QString wifi() const { return wifi_; }
    void setWifi(const QString& v);
    bool online() const { return online_; }
    void setOnline(bool v);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void contentChanged();

private:
    QString url_;
    QString wifi_;
    bool online_ = false;
};

} // namespace kelvane
