/*
 * Encodes a text into a QR matrix and paints that matrix as one filled path, fitted to the
 * rectangle given. draw() takes a matrix that is already encoded, so a caller that repaints often
 * can keep it and pay for the encoding once.
 */
#include "app/qr/QRDrawing.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>

namespace kelvane {

std::optional<QRMatrix> QRDrawing::matrix(std::string_view text) { return QRMatrix::encode(text, "M"); }

QPainterPath QRDrawing::path(const QRMatrix& matrix, const QRectF& rect)
{
    QPainterPath path;
    // The rectangles overlap: with the default odd-even rule an overlap would be a hole.
    path.setFillRule(Qt::WindingFill);
    const double side = std::min(rect.width(), rect.height());
    // A matrix of size 0 counts as 1 here, so nothing is divided by zero. 25 modules in a 200 by
    // 300 rectangle give cells of 8 and a start 50 below its top.
    const double cell = side / std::max(matrix.size, 1);
    const double x0 = rect.center().x() - side / 2;
    const double y0 = rect.center().y() - side / 2;
    for (const auto& run : matrix.darkRuns())
        path.addRect(x0 + cell * run.x, y0 + cell * run.y, cell * run.width + overlap, cell + overlap);
    return path;
}

void QRDrawing::draw(QPainter& painter, const std::optional<QRMatrix>& matrix, const QRectF& rect, const QColor& colour)
{
    if (!matrix) {
        painter.save();
        // The system's red.
        painter.setPen(QColor(0xff, 0x3b, 0x30));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap,
                         QCoreApplication::translate("Kelvane", "QR-Code geht nicht"));
        painter.restore();
        return;
    }
    painter.save();
    // Cell edges at fractional positions stay hard instead of blending into grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path(*matrix, rect), colour);
    painter.restore();
}

} // namespace kelvane
