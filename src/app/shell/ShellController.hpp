#pragma once

// What the window's QML asks of the shell beside the model and the navigation: the product's
// names, the menu texts that follow the model, the undo dispatch, the window requests (main
// window, log window) and quitting. The tray menu and the signal handler use the same
// requests, so every way in behaves alike.
//
// Thread safety: the GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppDelegate;
class AppModel;
class Navigation;
class Updater;

class ShellController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString shortName READ shortName CONSTANT)
    Q_PROPERTY(bool kanzelfunk READ kanzelfunk CONSTANT)
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
    Q_PROPERTY(bool updateActive READ updateActive CONSTANT)
    Q_PROPERTY(bool updateCanCheck READ updateCanCheck NOTIFY updateCanCheckChanged)
    Q_PROPERTY(QString updateText READ updateText CONSTANT)
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoTextChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY redoTextChanged)
    Q_PROPERTY(QString serverLine READ serverLine NOTIFY headerChanged)
    Q_PROPERTY(QString sessionLine READ sessionLine NOTIFY headerChanged)
    Q_PROPERTY(bool endAsk READ endAsk NOTIFY endAskChanged)

public:
    // The object the engine was readied with (prepareQmlEngine); the shell owns it.
    static ShellController* create(QQmlEngine* engine, QJSEngine*);
    ShellController(AppModel* model, Navigation* navigation, AppDelegate* delegate, Updater* updater, bool kanzelfunk,
                    QObject* parent = nullptr);
    ~ShellController() override;

    QString productName() const;
    QString shortName() const;
    bool kanzelfunk() const { return kanzelfunk_; }
    bool trayAvailable() const { return trayAvailable_; }
    void setTrayAvailable(bool available);
    bool updateActive() const;
    bool updateCanCheck() const;
    // The update entry of the program menu, in the interface language.
    QString updateText() const;
    QString undoText() const;
    QString redoText() const;
    // The sidebar header's two lines.
    QString serverLine() const;
    QString sessionLine() const;

    // Undo and redo go to the focused text field when it can take the step, else to the
    // change history through the model. Returns true when the text field took it.
    Q_INVOKABLE bool undo(QObject* focusItem);
    Q_INVOKABLE bool redo(QObject* focusItem);

    Q_INVOKABLE void showMain();
    Q_INVOKABLE void openLog();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openSetupAssistant();
    Q_INVOKABLE void resetAdminPassword();
    Q_INVOKABLE void checkForUpdates();
    // The stored "Nicht mehr fragen" of the question before quitting while a service runs.
    static constexpr const char* withoutQuestionKey = "frage.beendenWaehrendLive.aus";
    // Quitting from the menu or the tray: while a service runs it asks first (once), unless the
    // technician turned the question off. The signal handler and the language restart quit
    // through the delegate and do not ask.
    Q_INVOKABLE void quit();
    bool endAsk() const { return endAsk_; }
    Q_INVOKABLE void quitConfirm(bool notMoreAsk);
    Q_INVOKABLE void quitCancel();
    // The main window is being closed; false keeps it open. With a tray it hides, and the first
    // time in a run the tray says where the program went; without one closing quits, which
    // keeps the window open while the question before quitting is asked.
    Q_INVOKABLE bool mainWindowClosing();
    // The tray's balloon; the tray menu sets it where the desktop has a tray.
    void setTrayMessage(std::function<void(const QString& title, const QString& text)> show);

Q_SIGNALS:
    void trayAvailableChanged();
    void updateCanCheckChanged();
    void undoTextChanged();
    void redoTextChanged();
    void headerChanged();
    void endAskChanged();
    // The QML windows follow these.
    void mainWindowRequested(bool activate);
    void logWindowRequested();

private:
    bool textStep(QObject* focusItem, bool redo);

    QPointer<AppModel> model_;
    QPointer<Navigation> navigation_;
    QPointer<AppDelegate> delegate_;
    QPointer<Updater> updater_;
    bool kanzelfunk_;
    bool trayAvailable_ = false;
    bool endAsk_ = false;
    bool backgroundSaid_ = false;
    std::function<void(const QString&, const QString&)> trayMessage_;
};

} // namespace kelvane
