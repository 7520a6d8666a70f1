#pragma once

// The printable A4 notice that invites guests to scan the visitor address: English texts, the
// code in the middle, drawn by one painter routine for the page's preview, the PDF and the
// printer alike, in points on a white page whatever the desktop's colour scheme.

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>

class QPainter;
class QPrinter;

namespace kelvane {

struct QRPoster {
    // A4 in points.
    static constexpr double width = 595.28;
    static constexpr double height = 841.89;
    static constexpr const char* jobTitle = "Zoza zizedizorur – QR-Code";

    std::string url;
    // Under step 1; none in online mode. Trimmed of spaces and tabs when drawn.
    std::optional<std::string> wifi;
    // One unnumbered step, no Wi-Fi: the code works over mobile data.
    bool online = false;

    static QColor ink() { return QColor(0x15, 0x17, 0x1b); }
    static QColor ink2() { return QColor(0x4f, 0x55, 0x60); }

    // The Wi-Fi line under step 1; none when absent or only blanks.
    std::optional<QString> wifiRow() const;
    // The page drawn into a painter whose units are points, origin at the page's top left.
    // Answers where the footer ends, which stays inside the bottom margin.
    double draw(QPainter& painter) const;
    // One A4 page without margins; none when the PDF cannot be made.
    std::optional<QByteArray> pdf() const;
    // How a page of `paper` points holds the notice: at 1:1 when it fits, scaled down to fit
    // (never up) when the paper is smaller.
    static double posterScale(const QSizeF& paper);
    // Onto a printer already set up (paper, copies, file): full page, A4 portrait, centred.
    // False when the printer cannot be painted on.
    bool print(QPrinter& printer) const;
    // The printer's paper, orientation, margins and job title for the notice.
    static void setUp(QPrinter& printer);
};

} // namespace kelvane
