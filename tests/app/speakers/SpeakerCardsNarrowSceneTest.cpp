// The speaker cards page in the real main window at its narrowest, over the demonstration
// engine: the tiles of the "Wer spricht?" bar keep the page's margin on both sides. The picture
// is saved (the folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder).

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "app/UserDefaults.hpp"
#include "app/base/AppPage.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/speakers/SpeakerCardsPageModel.hpp"
#include "app/support/DemoPageScene.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// The frame around the tiles shows its edge on the right as on the left: a pixel of the edge
// is darker than the frame's inside next to it. (A border of half a pixel was drawn on the left
// and top only, so the tiles seemed to run out of the frame on the right.)
void checkFrameEdges(QQuickWindow& window, QQuickItem& frame, int windowWidth)
{
    const QImage image = window.grabWindow();
    const QRectF f = frame.mapRectToScene(QRectF(0, 0, frame.width(), frame.height()));
    const int y = static_cast<int>(f.center().y());
    const int leftX = static_cast<int>(std::floor(f.left()));
    const int rightX = static_cast<int>(std::ceil(f.right())) - 1;
    const int inner = image.pixelColor(rightX - 6, y).lightness();
    EXPECT_LT(image.pixelColor(leftX, y).lightness(), inner - 8) << "left edge, window " << windowWidth;
    EXPECT_LT(image.pixelColor(rightX, y).lightness(), inner - 8) << "right edge, window " << windowWidth;
}

struct SpeakerCardsNarrowScene : DemoPageScene {
    void rest()
    {
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
};

TEST_F(SpeakerCardsNarrowScene, AtTheNarrowestWindowNoTilePassesThePageMargin)
{
    DesktopShell desktop({"--demo", "--no-start", "--ohne-einrichtung"}, io.get_executor(),
                         std::make_shared<MemoryDefaults>(), "de", engine);
    ASSERT_TRUE(desktop.load());
    QQuickWindow* window = desktop.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->minimumWidth(), 0);
    window->resize(window->minimumWidth(), 900);
    desktop.navigation().selectPage(AppPage::speakerCards);
    QQuickItem* pageModel = nullptr;
    ASSERT_TRUE(until([&] { return (pageModel = window->findChild<QQuickItem*>("kartenPage")) != nullptr; }));
    ASSERT_TRUE(until([&] {
        return apptest::singleton<SpeakerCardsPageModel>(*qmlEngine(window), "SpeakerCardsPageModel")->cards().size() ==
               2;
    }));
    ASSERT_TRUE(until([&] { return window->width() == window->minimumWidth(); }));
    rest();

    auto* column = pageModel->findChild<QQuickItem*>("kartenSpalte");
    auto* raster = pageModel->findChild<QQuickItem*>("kachelRaster");
    ASSERT_TRUE(column && raster);
    // The margin the page gives on its left is the one it keeps on its right.
    const double rand = column->x();
    ASSERT_GT(rand, 0);
    const double rightX = pageModel->width() - rand;
    const QRectF columnFrame = column->mapRectToItem(pageModel, QRectF(0, 0, column->width(), column->height()));
    EXPECT_LE(columnFrame.right(), rightX + 0.5) << "the page's column, page " << pageModel->width();
    int tiles = 0;
    for (QQuickItem* tile : raster->childItems()) {
        if (!tile->isVisible() || tile->width() <= 0) continue;
        ++tiles;
        const QRectF r = tile->mapRectToItem(pageModel, QRectF(0, 0, tile->width(), tile->height()));
        EXPECT_GE(r.left(), rand - 0.5) << tile->objectName().toStdString();
        EXPECT_LE(r.right(), rightX + 0.5)
            << tile->objectName().toStdString() << " of " << r.width() << " px, page " << pageModel->width();
    }
    // Automatic, two cards, man, woman and "Sprecher anlegen".
    EXPECT_EQ(tiles, 6);
    auto* frame = pageModel->findChild<QQuickItem*>("leisteRahmen");
    ASSERT_TRUE(frame);
    checkFrameEdges(*window, *frame, window->width());
    // Wider windows keep the margins too, whatever number of columns the width gives.
    for (int windowWidth = window->minimumWidth() + 10; windowWidth <= window->minimumWidth() + 400;
         windowWidth += 10) {
        window->resize(windowWidth, 900);
        rest();
        const double wideRight = pageModel->width() - column->x();
        for (QQuickItem* tile : raster->childItems()) {
            if (!tile->isVisible() || tile->width() <= 0) continue;
            const QRectF r = tile->mapRectToItem(pageModel, QRectF(0, 0, tile->width(), tile->height()));
            EXPECT_LE(r.right(), wideRight + 0.5) << "window " << windowWidth << ", page " << pageModel->width();
        }
        checkFrameEdges(*window, *frame, windowWidth);
    }
    window->resize(window->minimumWidth(), 900);
    rest();

    const QString folder = qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS")
                               ? qEnvironmentVariable("KELVANE_SCREENSHOTS")
                               : QDir::current().filePath("screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grabWindow().save(QDir(folder).filePath("karten-schmal.png")));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
