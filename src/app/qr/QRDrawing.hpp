#pragma once

// A QR code as the page, the status page's shortcut and the poster draw it: one filled path of
// the dark modules' horizontal runs, not a rectangle per module, so it stays crisp and cheap at
// any size.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>
#include <string_view>

#include "app/status/QRCode.hpp"

class QPainter;

namespace kelvane {

struct QRDrawing {
    // The code of `text` with correction level M; none when no code can be made.
    static std::optional<QRMatrix> matrix(std::string_view text);
    // In `rect`: a square as large as its shorter side, centred; one rectangle per run, a cell
    // high, 0.15 wider and higher so that neighbours overlap and no seam shows between them.
    // No margin of its own: the white around the code is its placer's.
    static QPainterPath path(const QRMatrix& matrix, const QRectF& rect);
    // The code filled in `colour`, or "QR-Code geht nicht" in red when there is none.
    static void draw(QPainter& painter, const std::optional<QRMatrix>& matrix, const QRectF& rect,
                     const QColor& colour = Qt::black);
    static constexpr double overlap = 0.15;
};

} // namespace kelvane
