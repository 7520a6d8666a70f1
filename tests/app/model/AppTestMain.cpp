// The models live on a Qt thread with an event loop: one application object for all tests, on
// the offscreen platform unless the caller chose one (xcb under Xvfb), so no display is
// needed. A widget application, since the tray menu is made of widgets; the page tests draw
// their windows with it, offscreen with Qt Quick's software renderer.

#include <QApplication>

#include <gtest/gtest.h>

// Qt Quick keeps the pictures it loaded (our symbols among them) and their textures in
// process-wide caches that it does not empty when the last window goes. The stacks of those
// allocations end in Qt's libraries (built without frame pointers, so the fast unwinder stops
// there); a leak of ours still shows with our frames at its top.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QQuickPixmap::load\nleak:QSGRenderContext::textureForFactory\nleak:libQt6Gui.so\n"
           "leak:QSGTexture::QSGTexture\nleak:libQt6Quick.so\nleak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
