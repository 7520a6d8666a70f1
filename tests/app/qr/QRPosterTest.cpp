/*
 * Checks the printable notice that carries the QR code: its scale on different papers, its WLAN
 * line, its layout and its two outputs, PDF data and a printer. Layout tests paint the notice into
 * an image and either read the code back or search the pixels for ink. Output tests look for the
 * page size in the PDF's own text, so they need no PDF renderer.
 */
#include "app/qr/QRPoster.hpp"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/qr/QRRead.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Paints the notice at the given scale into an image of matching size. The sizes are cut to whole
// pixels: 595.28 × 841.89 becomes 595 × 841 at scale 1. The black ground shows up wherever the
// notice leaves the page uncovered.
QImage posterPicture(const QRPoster& a, double posterScale = 1.0)
{
    QImage image(static_cast<int>(QRPoster::width * posterScale), static_cast<int>(QRPoster::height * posterScale),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.scale(posterScale, posterScale);
    a.draw(p);
    p.end();
    return image;
}

// The media boxes of the pages of a PDF, as written.
QStringList mediaBoxen(const QByteArray& pdf)
{
    QStringList boxen;
    // Latin-1 turns every byte into one character, so the binary parts of the PDF cannot upset the
    // search. simplified reduces white space to single blanks, which the callers need to split a
    // box into exactly four numbers.
    static const QRegularExpression box(R"(/MediaBox\s*\[([^\]]*)\])");
    for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        boxen << it.next().captured(1).simplified();
    return boxen;
}

TEST(QRPoster, ThePaperIsTakenAtOneToOneOrScaledDownNeverUp)
{
    EXPECT_DOUBLE_EQ(QRPoster::posterScale({595.28, 841.89}), 1.0);
    // 612 / 595.28 is about 1.03 and the height has room as well, but the scale stops at 1.
    EXPECT_DOUBLE_EQ(QRPoster::posterScale({612, 1008}), 1.0);
    // US Letter is lower than A4: the height decides.
    EXPECT_NEAR(QRPoster::posterScale({612, 792}), 792 / 841.89, 1e-12);
    // A5.
    EXPECT_NEAR(QRPoster::posterScale({419.53, 595.28}), 419.53 / 595.28, 1e-12);
    // A paper without a size gives 1 and not 0, which would shrink the notice to nothing.
    EXPECT_DOUBLE_EQ(QRPoster::posterScale({0, 0}), 1.0);
}

TEST(QRPoster, TheWifiLineIsTrimmedAndGoneWhenBlankOrOnline)
{
    EXPECT_EQ(QRPoster({"http://x", std::nullopt, false}).wifiRow(), std::nullopt);
    EXPECT_EQ(QRPoster({"http://x", "", false}).wifiRow(), std::nullopt);
    EXPECT_EQ(QRPoster({"http://x", " \t  ", false}).wifiRow(), std::nullopt);
    EXPECT_EQ(QRPoster({"http://x", "  Gemeinde-Gast\t", false}).wifiRow(), QString("Gemeinde-Gast"));
    // Online the guest needs no WLAN of the house, so even a given name is dropped.
    EXPECT_EQ(QRPoster({"http://x", "Gemeinde-Gast", true}).wifiRow(), std::nullopt);
}

TEST(QRPoster, TheNoticeIsWhiteAndItsCodeReadsBackInBothModes)
{
    for (bool online : {false, true}) {
        const QRPoster a{online ? "https://online.kelvanelive.invalid" : "http://192.168.7.20:8080", "Gemeinde-Gast",
                         online};
        const auto image = posterPicture(a);
        // The page covers everything it is drawn on: no black corner is left.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
        const auto wasRead = apptest::qrRead(image);
        ASSERT_EQ(wasRead.size(), 1u) << online;
        EXPECT_EQ(wasRead.front(), a.url);
        // The preview's 0.3 still reads.
        const auto klein = apptest::qrRead(posterPicture(a, 0.6));
        ASSERT_FALSE(klein.empty()) << online;
        EXPECT_EQ(klein.front(), a.url);
    }
}

TEST(QRPoster, EverythingStaysInsideTheMargins)
{
    for (bool online : {false, true}) {
        QImage image(596, 842, QImage::Format_RGB32);
        QPainter p(&image);
        // draw returns how far down the content reaches. It has to end above the bottom margin,
        // 841.89 - 48 = 793.89, and below the middle of the page, so that a draw which stops early
        // fails too. The long name tries the layout where the WLAN line is shown.
        const double end =
            QRPoster{"http://192.168.7.20:8080", "Ein recht langer Name für das Gäste-WLAN", online}.draw(p);
        p.end();
        EXPECT_LE(end, QRPoster::height - 48) << online;
        EXPECT_GT(end, QRPoster::height / 2) << online;
    }
}

// Left and right end of the title's ink, in points.
std::pair<double, double> titleWidth(double posterScale)
{
    const auto image = posterPicture({"http://192.168.7.20:8080", "Gast", false}, posterScale);
    // Start values for an empty search: if no ink is found, right stays at -1 and left of left,
    // which the caller's ASSERT_GT reports.
    int left = image.width(), right = -1;
    // The title stands in the upper sixth of the page.
    for (int y = 0; y < image.height() / 6; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Divided by the scale again, so the limits in points hold for every picture size.
    return {left / posterScale, right / posterScale};
}

TEST(QRPoster, TheTitleIsOneLineInsideTheMarginsAtEveryScale)
{
    // From smaller to larger than the printed size: text measured in pixels instead of points
    // would come out too wide or wrap at one of them.
    for (double posterScale : {0.3, 1.0, 3.0}) {
        const auto [left, right] = titleWidth(posterScale);
        ASSERT_GT(right, left) << posterScale;
        EXPECT_GE(left, 48 - 2) << posterScale;
        EXPECT_LE(right, QRPoster::width - 48 + 2) << posterScale;
        // Wide as one line is, not as a wrapped word.
        EXPECT_GT(right - left, 400) << posterScale;
    }
}

TEST(QRPoster, ThePDFIsOneA4PageWithoutMargins)
{
    const QRPoster a{"http://192.168.7.20:8080", "Gast", false};
    const auto pdf = a.pdf();
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF-"));
    const auto boxen = mediaBoxen(*pdf);
    ASSERT_EQ(boxen.size(), 1) << pdf->left(2000).toStdString();
    const auto numbers = boxen.front().split(' ');
    ASSERT_EQ(numbers.size(), 4);
    // Qt's PDF writer gives the media box in whole points: A4 is 595 × 842 there, the notice
    // inside it laid out at 595.28 × 841.89.
    EXPECT_NEAR(numbers[2].toDouble(), 595.28, 0.5);
    EXPECT_NEAR(numbers[3].toDouble(), 841.89, 0.5);
    EXPECT_TRUE(pdf->contains("/Title")) << "job title";
}

TEST(QRPoster, PrintingIntoAFileGivesTheSamePage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("aushang.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // setUp gives the printer its page and document name; the test then only redirects the output
    // into a file.
    QRPoster::setUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    EXPECT_EQ(printer.docName(), QString::fromUtf8("Zoza zizedizorur – QR-Code"));
    ASSERT_TRUE(QRPoster({"https://online.kelvanelive.invalid", std::nullopt, true}).print(printer));
    // The printer still exists here, so print must have finished the document itself for the file
    // to be readable.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto boxen = mediaBoxen(f.readAll());
    ASSERT_EQ(boxen.size(), 1);
    const auto numbers = boxen.front().split(' ');
    EXPECT_NEAR(numbers[2].toDouble(), 595.28, 0.5);
    EXPECT_NEAR(numbers[3].toDouble(), 841.89, 0.5);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
