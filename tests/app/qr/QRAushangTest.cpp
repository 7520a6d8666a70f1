/*
 * Checks the printable notice by its output rather than by its drawing steps. The same page is
 * painted into an image, written as PDF bytes and sent through a printer. Images are decoded with
 * apptest::qrLesen or searched for dark pixels, and PDFs are measured by the page boxes found in
 * their bytes. Positions are in points, with the scale applied by the painter beforehand.
 */
#include "app/qr/QRAushang.hpp"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/qr/QRLesen.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

QImage aushangBild(const QRAushang& a, double massstab = 1.0)
{
    QImage bild(static_cast<int>(QRAushang::breite * massstab), static_cast<int>(QRAushang::hoehe * massstab),
                QImage::Format_RGB32);
    // Black makes any spot the page fails to cover visible to the corner checks.
    bild.fill(Qt::black);
    QPainter p(&bild);
    p.scale(massstab, massstab);
    a.zeichnen(p);
    // The painter must let go of the image before it is returned, as it would otherwise still be
    // active on it.
    p.end();
    return bild;
}

// The media boxes of the pages of a PDF, as written.
QStringList medienBoxen(const QByteArray& pdf)
{
    QStringList boxen;
    // Captures what stands between the brackets. Latin-1 turns every byte into one character, so
    // binary parts of the PDF cannot upset the search, and evened-out blanks let the callers split
    // at single spaces.
    static const QRegularExpression box(R"(/MediaBox\s*\[([^\]]*)\])");
    for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        boxen << it.next().captured(1).simplified();
    return boxen;
}

TEST(QRAushang, ThePaperIsTakenAtOneToOneOrScaledDownNeverUp)
{
    EXPECT_DOUBLE_EQ(QRAushang::massstab({595.28, 841.89}), 1.0);
    // Both ratios are above 1 here, about 1.03 in width and 1.20 in height, and the result is held
    // at 1.
    EXPECT_DOUBLE_EQ(QRAushang::massstab({612, 1008}), 1.0);
    // US Letter is lower than A4: the height decides.
    EXPECT_NEAR(QRAushang::massstab({612, 792}), 792 / 841.89, 1e-12);
    // A5.
    EXPECT_NEAR(QRAushang::massstab({419.53, 595.28}), 419.53 / 595.28, 1e-12);
    // Paper without a size gives 1 instead of 0, which would shrink the page to nothing.
    EXPECT_DOUBLE_EQ(QRAushang::massstab({0, 0}), 1.0);
}

TEST(QRAushang, TheWifiLineIsTrimmedAndGoneWhenBlankOrOnline)
{
    EXPECT_EQ(QRAushang({"http://x", std::nullopt, false}).wifiZeile(), std::nullopt);
    EXPECT_EQ(QRAushang({"http://x", "", false}).wifiZeile(), std::nullopt);
    EXPECT_EQ(QRAushang({"http://x", " \t  ", false}).wifiZeile(), std::nullopt);
    // Blanks and tabs go from both ends of the name.
    EXPECT_EQ(QRAushang({"http://x", "  Gemeinde-Gast\t", false}).wifiZeile(), QString("Gemeinde-Gast"));
    EXPECT_EQ(QRAushang({"http://x", "Gemeinde-Gast", true}).wifiZeile(), std::nullopt);
}

TEST(QRAushang, TheNoticeIsWhiteAndItsCodeReadsBackInBothModes)
{
    for (bool online : {false, true}) {
        const QRAushang a{online ? "https://online.kelvanelive.invalid" : "http://192.168.7.20:8080", "Gemeinde-Gast",
                          online};
        const auto bild = aushangBild(a);
        // The page covers everything it is drawn on: no black corner is left.
        EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(bild.pixelColor(bild.width() - 1, bild.height() - 1), QColor(Qt::white));
        const auto gelesen = apptest::qrLesen(bild);
        // Exactly one code may be found, and the check stops here otherwise, because the next line
        // reads the first entry.
        ASSERT_EQ(gelesen.size(), 1u) << online;
        EXPECT_EQ(gelesen.front(), a.url);
        // The preview's 0.3 still reads.
        const auto klein = apptest::qrLesen(aushangBild(a, 0.6));
        ASSERT_FALSE(klein.empty()) << online;
        EXPECT_EQ(klein.front(), a.url);
    }
}

TEST(QRAushang, EverythingStaysInsideTheMargins)
{
    for (bool online : {false, true}) {
        // Rounded up so that the whole page fits. The image is never filled, as its pixels are not
        // looked at.
        QImage bild(596, 842, QImage::Format_RGB32);
        QPainter p(&bild);
        // Drawing returns how far down the content reaches. The lower limit, 48 points above the
        // page end, is 793.89; the check against half the height catches a page that was hardly
        // drawn.
        const double ende =
            QRAushang{"http://192.168.7.20:8080", "Ein recht langer Name für das Gäste-WLAN", online}.zeichnen(p);
        p.end();
        EXPECT_LE(ende, QRAushang::hoehe - 48) << online;
        EXPECT_GT(ende, QRAushang::hoehe / 2) << online;
    }
}

// Left and right end of the title's ink, in points.
std::pair<double, double> titelBreite(double massstab)
{
    const auto bild = aushangBild({"http://192.168.7.20:8080", "Gast", false}, massstab);
    // The ends start the wrong way round, so a title without any ink gives a right end left of the
    // left one, which the caller's first check catches.
    int links = bild.width(), rechts = -1;
    // The title stands in the upper sixth of the page.
    for (int y = 0; y < bild.height() / 6; ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (qGray(bild.pixel(x, y)) < 128) {
                links = std::min(links, x);
                rechts = std::max(rechts, x);
            }
    // Dividing by the scale turns pixels back into points, so the same limits hold for every size.
    return {links / massstab, rechts / massstab};
}

TEST(QRAushang, TheTitleIsOneLineInsideTheMarginsAtEveryScale)
{
    for (double massstab : {0.3, 1.0, 3.0}) {
        const auto [links, rechts] = titelBreite(massstab);
        ASSERT_GT(rechts, links) << massstab;
        // The 2 points allow for coarse pixels. At scale 0.3 a margin of 48 points falls into
        // pixel 14, which reads back as 46.7.
        EXPECT_GE(links, 48 - 2) << massstab;
        EXPECT_LE(rechts, QRAushang::breite - 48 + 2) << massstab;
        // Wide as one line is, not as a wrapped word.
        EXPECT_GT(rechts - links, 400) << massstab;
    }
}

TEST(QRAushang, ThePDFIsOneA4PageWithoutMargins)
{
    const QRAushang a{"http://192.168.7.20:8080", "Gast", false};
    const auto pdf = a.pdf();
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF-"));
    const auto boxen = medienBoxen(*pdf);
    // One box means one page. On failure the start of the PDF is printed to show what was written
    // instead.
    ASSERT_EQ(boxen.size(), 1) << pdf->left(2000).toStdString();
    const auto zahlen = boxen.front().split(' ');
    ASSERT_EQ(zahlen.size(), 4);
    // Qt's PDF writer gives the media box in whole points: A4 is 595 × 842 there, the notice
    // inside it laid out at 595.28 × 841.89.
    EXPECT_NEAR(zahlen[2].toDouble(), 595.28, 0.5);
    EXPECT_NEAR(zahlen[3].toDouble(), 841.89, 0.5);
    EXPECT_TRUE(pdf->contains("/Title")) << "job title";
}

TEST(QRAushang, PrintingIntoAFileGivesTheSamePage)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath("aushang.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // Setting up comes before the output is turned to a file, and the document name it gives must
    // survive that, as the check below shows.
    QRAushang::einrichten(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(datei);
    EXPECT_EQ(printer.docName(), QString::fromUtf8("Zoza zizedizorur – QR-Code"));
    // The file is read only after printing has reported success.
    ASSERT_TRUE(QRAushang({"https://online.kelvanelive.invalid", std::nullopt, true}).drucken(printer));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto boxen = medienBoxen(f.readAll());
    ASSERT_EQ(boxen.size(), 1);
    const auto zahlen = boxen.front().split(' ');
    EXPECT_NEAR(zahlen[2].toDouble(), 595.28, 0.5);
    EXPECT_NEAR(zahlen[3].toDouble(), 841.89, 0.5);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
