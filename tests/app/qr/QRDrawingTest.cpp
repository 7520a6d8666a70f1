/*
 * Checks the drawing of a QR code from both ends: the vector path is measured against the matrix
 * it was built from, and finished pictures go to an outside reader that has to return the original
 * text. Both ways start at QRDrawing::matrix, which may yield no code; draw takes that result as
 * it is and then paints a red text in place of the code.
 */
#include "app/qr/QRDrawing.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/qr/QRRead.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The code drawn at `side` points on white with the page's 14-point margin.
QImage qrPicture(const std::string& text, int side, int rand = 14)
{
    QImage image(side + 2 * rand, side + 2 * rand, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white must be filled in before the code is
    // drawn. It also forms the quiet zone a reader needs: at side 108 the picture is 108 + 2 * 14
    // = 136 pixels wide.
    image.fill(Qt::white);
    QPainter p(&image);
    QRDrawing::draw(p, QRDrawing::matrix(text), QRectF(rand, rand, side, side));
    p.end();
    return image;
}

TEST(QRDrawing, EveryRunIsOneRectangleACellHighWithTheOverlap)
{
    auto m = QRDrawing::matrix("http://192.168.7.20:8080");
    ASSERT_TRUE(m);
    // Two points per cell, so a run at column x starts at 2x and the 0.15 of overlap stands out in
    // the expected sizes.
    const QRectF rect(0, 0, 2 * m->size, 2 * m->size);
    const auto path = QRDrawing::path(*m, rect);
    const auto runs = m->darkRuns();
    // Each rectangle is a closed subpath of five elements.
    EXPECT_EQ(path.elementCount(), static_cast<int>(runs.size()) * 5);
    // Where rectangles overlap, the odd-even rule would leave the doubly covered strips unpainted.
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    const auto& first = runs.front();
    const QRectF firstRect(path.elementAt(0).x, path.elementAt(0).y, path.elementAt(2).x - path.elementAt(0).x,
                           path.elementAt(2).y - path.elementAt(0).y);
    EXPECT_DOUBLE_EQ(firstRect.x(), 2.0 * first.x);
    EXPECT_DOUBLE_EQ(firstRect.y(), 2.0 * first.y);
    EXPECT_DOUBLE_EQ(firstRect.width(), 2.0 * first.width + 0.15);
    EXPECT_DOUBLE_EQ(firstRect.height(), 2.0 + 0.15);
}

TEST(QRDrawing, AWideRectangleGetsASquareCodeAsHighAsItCentred)
{
    auto m = QRDrawing::matrix("http://kirche.example:8080");
    ASSERT_TRUE(m);
    const auto bounds = QRDrawing::path(*m, QRectF(0, 0, 500, 100)).boundingRect();
    // The finder patterns sit in three corners: the dark area spans the whole square.
    EXPECT_NEAR(bounds.height(), 100.15, 1e-9);
    EXPECT_NEAR(bounds.width(), 100.15, 1e-9);
    // The square has side 100, so the spare width is split as (500 - 100) / 2 = 200 on the left.
    EXPECT_NEAR(bounds.left(), 200.0, 1e-9);
    EXPECT_NEAR(bounds.top(), 0.0, 1e-9);
}

TEST(QRDrawing, AMatrixOfSizeZeroOrOneDividesBySizeAtLeastOne)
{
    QRMatrix leer;
    EXPECT_TRUE(QRDrawing::path(leer, QRectF(0, 0, 50, 50)).isEmpty());
    // A single dark cell fills the whole rectangle: 50 / 1 + 0.15 = 50.15.
    QRMatrix one{1, {true}};
    const auto bounds = QRDrawing::path(one, QRectF(0, 0, 50, 50)).boundingRect();
    EXPECT_NEAR(bounds.width(), 50.15, 1e-9);
    EXPECT_NEAR(bounds.height(), 50.15, 1e-9);
    QRMatrix hell{2, {false, false, false, false}};
    EXPECT_TRUE(QRDrawing::path(hell, QRectF(0, 0, 50, 50)).isEmpty());
}

TEST(QRDrawing, TheDrawnCodeReadsBackAsItsText)
{
    for (const std::string text : {"http://192.168.7.20:8080", "https://online.kelvanelive.invalid",
                                   "http://gemeinde-saal.local", "https://kanzelfunk.example/l/abc123?x=ü"}) {
        for (int side : {108, 272}) {
            const auto wasRead = apptest::qrRead(qrPicture(text, side));
            ASSERT_EQ(wasRead.size(), 1u) << text << " " << side;
            EXPECT_EQ(wasRead.front(), text);
        }
    }
}

TEST(QRDrawing, NoCodeDrawsTheRedTextInstead)
{
    EXPECT_FALSE(QRDrawing::matrix(""));
    const auto image = qrPicture("", 108);
    bool rot = false;
    for (int y = 0; y < image.height() && !rot; ++y)
        for (int x = 0; x < image.width() && !rot; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Loose thresholds, because smoothed glyph edges mix the red with the white ground.
            // One clearly red pixel ends both loops.
            rot = c.red() > 150 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_TRUE(rot);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
