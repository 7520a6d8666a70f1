// The models live on a Qt thread with an event loop: one application object for all tests, on
// the offscreen platform unless the caller chose one, so no display is needed. A widget
// application, since the tray menu is made of widgets.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
