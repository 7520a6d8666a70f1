#pragma once

// The window's QML module "Kelvane" (src/app/qml) as C++ sees it. Each C++ type of the module
// declares itself in its own header (QML_ELEMENT and its kin), and the QML tools read those
// headers, so qmllint and the QML compiler check every property a page reads. The shell's
// objects are the module's singletons AppModel, Navigation, Shell and Sprache for the engine
// they are bound to, so a window and a test each show their own; their create() functions
// find them here.
//
// Thread safety: the GUI thread only.

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace kelvane {

class AppModel;
class AppLanguageModel;
class Navigation;
class ShellController;

// The objects behind the singletons; one left null is no singleton in that engine.
struct QmlShellObjects {
    AppModel* model = nullptr;
    Navigation* navigation = nullptr;
    ShellController* shell = nullptr;
    AppLanguageModel* language = nullptr;
};

// Readies `engine` for the module: where it finds the module, our symbol images, and `objects`
// as its singletons. Before the first component of the module loads.
void prepareQmlEngine(QQmlEngine& engine, const QmlShellObjects& objects);

// A file of the module in the resources: "pages/LivePage.qml" is
// "qrc:/qt/qml/Kelvane/pages/LivePage.qml".
QUrl qmlModuleURL(const QString& path);
// The same file as the resource system names it (":/qt/qml/Kelvane/…").
QString qmlModuleResource(const QString& path);

} // namespace kelvane
