#pragma once

// The interface language: German, English or what the system prefers. The choice is stored in
// the user defaults ("KF.appSprache", and "AppleLanguages" holding the one code for this
// application); the process picks its translation at launch, so a new choice takes effect
// after a restart, which AppLanguageModel can perform at once.

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/UserDefaults.hpp"

class QCoreApplication;
class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppDelegate;
class AppModel;

enum class AppLanguage { system, de, en };

inline constexpr const char* appLanguageKey = "KF.appSprache";
inline constexpr const char* appLanguagesKey = "AppleLanguages";

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw);
std::string appLanguageRawValue(AppLanguage chosen);
// "Wie das System" (translated), "Deutsch", "English".
QString appLanguageLabel(AppLanguage chosen);
// The stored choice; any other text or none reads as system.
AppLanguage appLanguageSaved(const UserDefaults& defaults);
// Stores the choice and, for de and en, the application's own language order; system removes it.
void appLanguageSave(AppLanguage chosen, UserDefaults& defaults);
// The system's language order: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG, else Qt's list.
std::vector<std::string> systemLanguageOrder();
// The translation that fits the order best ("de" or "en"); "de" when none fits.
std::string bestLocalization(const std::vector<std::string>& order);
// The code the application runs in after a restart with this choice.
std::string appLanguageEffectiveCode(AppLanguage chosen, const std::vector<std::string>& systemOrder);
// The code a launch picks: the application's own order when stored and the edition offers the
// choice (`ownChoice`), else the system's. The church edition offers none, so a choice the
// product edition stored on this computer does not reach it.
std::string launchLanguageCode(const UserDefaults& defaults, const std::vector<std::string>& systemOrder,
                               bool ownChoice = true);

// The restart: /bin/sh waits until this process has gone, then starts the binary again with
// the same arguments. The binary and the arguments reach the script as its parameters, never
// as part of its text.
struct RestartCommand {
    QString program;
    QStringList arguments;
};
RestartCommand restartCommand(qint64 pid, const QString& binary, const QStringList& arguments);

// The locale of numbers, dates and times for an interface running in `runningCode`: the
// system's when it speaks that language (its region's habits kept), else the language's own
// (de_DE, en_US), so a German window writes "0,5 s" on any system.
QLocale interfaceLocale(const std::string& runningCode, const QLocale& system);

// Installs the English translation when the launch runs in English, Qt's own German texts
// (its file and print dialogs) when it runs in German, and makes the interface language's
// locale the process's default.
class AppLanguageTranslator {
public:
    // `ownChoice`: the edition offers the language choice (the product edition).
    explicit AppLanguageTranslator(UserDefaultsPtr defaults,
                                   std::vector<std::string> systemOrder = systemLanguageOrder(),
                                   std::optional<bool> ownChoice = std::nullopt);
    void install(QCoreApplication& app);
    const std::string& runningCode() const { return running_; }
    // Whether Qt's own texts are in the interface language (English: they are so by themselves).
    bool qtTextsLoaded() const { return qtTexts_; }

private:
    std::string running_;
    QTranslator translator_;
    QTranslator qtTranslator_;
    bool qtTexts_ = false;
};

// The language group's state for QML.
class AppLanguageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString choice READ choice WRITE setChoice NOTIFY choiceChanged)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QStringList rawValues READ rawValues CONSTANT)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY choiceChanged)
    Q_PROPERTY(bool restartAsk READ restartAsk WRITE setRestartAsk NOTIFY restartAskChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogTextChanged)

public:
    // The object the engine was readied with (prepareQmlEngine); the shell owns it.
    static AppLanguageModel* create(QQmlEngine* engine, QJSEngine*);
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    // `starter` starts the restart script detached (default QProcess::startDetached); `beep`
    // sounds when it cannot start. `systemOrder` is read at each change (default: the system's).
    AppLanguageModel(UserDefaultsPtr defaults, std::string runningCode, AppModel* model, AppDelegate* delegate,
                     Starter starter = {}, std::function<void()> beep = {},
                     std::function<std::vector<std::string>()> systemOrder = {}, QObject* parent = nullptr);
    ~AppLanguageModel() override;

    QString choice() const;
    // A picker change: stores it, and asks for the restart when the language would change.
    void setChoice(const QString& raw);
    QStringList labels() const;
    QStringList rawValues() const;
    bool hintVisible() const;
    bool restartAsk() const { return restartAsk_; }
    void setRestartAsk(bool ask);
    QString dialogText() const;

    Q_INVOKABLE void newStart();

Q_SIGNALS:
    void choiceChanged();
    void restartAskChanged();
    void dialogTextChanged();

private:
    UserDefaultsPtr defaults_;
    std::string running_;
    QPointer<AppModel> model_;
    QPointer<AppDelegate> delegate_;
    Starter starter_;
    std::function<void()> beep_;
    std::function<std::vector<std::string>()> systemOrder_;
    AppLanguage choice_;
    bool restartAsk_ = false;
};

} // namespace kelvane
