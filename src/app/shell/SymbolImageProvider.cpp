#include "app/shell/SymbolImageProvider.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "app/shell/QmlModule.hpp"

namespace kelvane {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage renderSymbol(const QString& name, const QColor& color, int edge)
{
    QFile file(qmlModuleResource("icons/" + name + ".svg"));
    if (edge <= 0 || !file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // SVG knows no alpha in a colour value: the colour goes in as #rrggbb, its alpha as the
    // painter's opacity.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    return image;
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const int slash = id.lastIndexOf('/');
    const QString name = slash < 0 ? id : id.left(slash);
    QString colorText = slash < 0 ? QString("black") : id.mid(slash + 1);
    if (!colorText.isEmpty() && colorText[0].isDigit()) colorText.prepend('#');
    if (colorText.size() > 1 && !QColor::isValidColorName(colorText) && !colorText.startsWith('#'))
        colorText.prepend('#');
    QColor color(colorText);
    if (!color.isValid()) color = Qt::black;
    const int edge = std::max(requestedSize.width(), requestedSize.height()) > 0
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : 64;
    QImage image = renderSymbol(name, color, edge);
    if (size) *size = image.size();
    return image;
}

} // namespace kelvane
