#pragma once

// Our symbol set for QML: "image://symbol/<name>/<colour>" draws src/app/qml/icons/<name>.svg
// in that colour (a name such as "white" or a hex value without '#'). The files paint with
// currentColor, so one file serves every colour.

#include <QQuickImageProvider>

namespace kelvane {

class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The symbol drawn as an image of `edge` pixels; a missing symbol gives an empty image.
QImage renderSymbol(const QString& name, const QColor& color, int edge);

} // namespace kelvane
