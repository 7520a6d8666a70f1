#pragma once

// The desktop application: engine, model, main window, log window, tray menu and menus, and
// the run until it quits. DesktopShell holds the parts so that tests can build the same window.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/UserDefaults.hpp"
#include "engine/window/AppEngine.hpp"

class QQmlApplicationEngine;
class QQuickWindow;

namespace kelvane {

class AppDelegate;
class AppModel;
class AppLanguageModel;
class Navigation;
class ShellController;
class TrayMenu;
class UndoKeys;
class Updater;

int runDesktop(int argc, char** argv, const std::vector<std::string>& arguments);

class DesktopShell {
public:
    // The engine comes from the command line (makeEngine) unless one is given.
    DesktopShell(std::vector<std::string> arguments, boost::asio::any_io_executor executor, UserDefaultsPtr defaults,
                 std::string runningLanguage, AppEnginePtr engine = nullptr);
    ~DesktopShell();

    // Loads the main window; false when its QML does not load.
    bool load();
    // Starts the model's setup check, as the main window does when it is first shown.
    void mainWindowShown();

    AppModel& model() { return *model_; }
    Navigation& navigation() { return *navigation_; }
    ShellController& shell() { return *shell_; }
    AppDelegate& delegate() { return *delegate_; }
    TrayMenu& tray() { return *tray_; }
    AppLanguageModel& languageModel() { return *language_; }
    QQmlApplicationEngine& qml() { return *qml_; }
    QQuickWindow* mainWindow() const;
    QQuickWindow* logWindow() const;

private:
    std::vector<std::string> arguments_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<ShellController> shell_;
    std::unique_ptr<AppLanguageModel> language_;
    std::unique_ptr<TrayMenu> tray_;
    std::unique_ptr<UndoKeys> undoKeys_;
    std::unique_ptr<QQmlApplicationEngine> qml_;
};

} // namespace kelvane
