#include "app/shell/QmlModule.hpp"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariant>

#include "app/model/AppModel.hpp"
#include "app/shell/AppLanguage.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/SymbolImageProvider.hpp"
#include "app/speakers/SpeakerPhotos.hpp"

// Written by qmltyperegistrar into the module's registration file, which registers the types at
// start-up; nothing else of ours refers to that file, so without this reference the linker would
// leave it out of the static library's users.
void qml_register_types_Kelvane();

namespace kelvane {

namespace {

// The engine's own dynamic properties hold its singletons' objects: each engine (the window's,
// a test's view) finds its own, and none outlives the engine that asks.
constexpr const char* qmlModelKey = "kelvaneAppModel";
constexpr const char* qmlNavigationKey = "kelvaneNavigation";
constexpr const char* qmlShellKey = "kelvaneShell";
constexpr const char* qmlLanguageKey = "kelvaneSprache";

template <class T> T* qmlBoundObject(QQmlEngine* engine, const char* key)
{
    if (!engine) return nullptr;
    auto* object = qobject_cast<T*>(engine->property(key).value<QObject*>());
    // The shell owns the object; without this the engine would delete it along with itself.
    if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace

void prepareQmlEngine(QQmlEngine& engine, const QmlShellObjects& objects)
{
    [[maybe_unused]] volatile auto keepRegistration = &qml_register_types_Kelvane;
    // Qt 6.5 looks there by itself; 6.4 finds a module under that prefix only when told.
    engine.addImportPath("qrc:/qt/qml");
    engine.addImageProvider("symbol", new SymbolImageProvider);
    engine.addImageProvider("sprecherfoto", new SpeakerPhotoProvider);
    engine.setProperty(qmlModelKey, QVariant::fromValue<QObject*>(objects.model));
    engine.setProperty(qmlNavigationKey, QVariant::fromValue<QObject*>(objects.navigation));
    engine.setProperty(qmlShellKey, QVariant::fromValue<QObject*>(objects.shell));
    engine.setProperty(qmlLanguageKey, QVariant::fromValue<QObject*>(objects.language));
}

QUrl qmlModuleURL(const QString& path) { return QUrl("qrc:/qt/qml/Kelvane/" + path); }

QString qmlModuleResource(const QString& path) { return ":/qt/qml/Kelvane/" + path; }

AppModel* AppModel::create(QQmlEngine* engine, QJSEngine*) { return qmlBoundObject<AppModel>(engine, qmlModelKey); }

Navigation* Navigation::create(QQmlEngine* engine, QJSEngine*)
{
    return qmlBoundObject<Navigation>(engine, qmlNavigationKey);
}

ShellController* ShellController::create(QQmlEngine* engine, QJSEngine*)
{
    return qmlBoundObject<ShellController>(engine, qmlShellKey);
}

AppLanguageModel* AppLanguageModel::create(QQmlEngine* engine, QJSEngine*)
{
    return qmlBoundObject<AppLanguageModel>(engine, qmlLanguageKey);
}

} // namespace kelvane
