/*
 * Reduces the user's choice and the system's language list to one code, "de" or "en", and runs the
 * interface in it. At launch AppLanguageTranslator fixes the code in its constructor, and
 * install() loads the matching texts; since install() can still fall back to German, runningCode()
 * is final only after it. AppLanguageModel then compares that code with the one a new choice would
 * give. When they differ it asks for a restart, which a waiting shell process carries out once
 * this process has ended.
 */
#include "app/shell/AppLanguage.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <cstdlib>

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/AppDelegate.hpp"
#include "core/edition/Edition.hpp"
#include "platform/system/SystemChecks.hpp"

namespace kelvane {

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw)
{
    if (raw == "system") return AppLanguage::system;
    if (raw == "de") return AppLanguage::de;
    if (raw == "en") return AppLanguage::en;
    return std::nullopt;
}

std::string appLanguageRawValue(AppLanguage chosen)
{
    switch (chosen) {
    case AppLanguage::system: return "system";
    case AppLanguage::de: return "de";
    case AppLanguage::en: return "en";
    }
    // Reached only by a value outside the enumerators; it then counts as system.
    return "system";
}

QString appLanguageLabel(AppLanguage chosen)
{
    switch (chosen) {
    case AppLanguage::system: return uiText(QT_TRANSLATE_NOOP("Kelvane", "Wie das System"));
    // The languages' own names read the same in every language.
    case AppLanguage::de: return "Deutsch";
    case AppLanguage::en: return "English";
    }
    return {};
}

AppLanguage appLanguageSaved(const UserDefaults& defaults)
{
    // No stored text, an unknown one such as "fr" and a stored "system" all end as system, so
    // callers need no error case.
    auto text = defaults.text(appLanguageKey);
    if (!text) return AppLanguage::system;
    auto chosen = appLanguageFromRawValue(*text);
    return chosen && *chosen != AppLanguage::system ? *chosen : AppLanguage::system;
}

void appLanguageSave(AppLanguage chosen, UserDefaults& defaults)
{
    // The two keys have to change together: this one remembers what was picked, while
    // launchLanguageCode reads only the other. With system the second key is removed, so that the
    // next launch follows the system's order again.
    defaults.set(appLanguageKey, appLanguageRawValue(chosen));
    if (chosen == AppLanguage::system)
        defaults.remove(appLanguagesKey);
    else
        defaults.set(appLanguagesKey, appLanguageRawValue(chosen));
}

std::vector<std::string> systemLanguageOrder()
{
    std::vector<std::string> order;
    auto add = [&](std::string_view list) {
        // LANGUAGE is a colon-separated list; the locale variables hold one name each.
        std::size_t start = 0;
        // The comparison includes the end, so an empty rest after a trailing colon is visited once
        // and dropped as an empty piece. For "de_DE:en" (8 characters) the pieces are 0 to 5,
        // "de_DE", and 6 to 8, "en"; start then becomes 9 and the loop ends.
        while (start <= list.size()) {
            // The last piece has no colon behind it: find gives npos, and min turns that into the
            // end of the list.
            const std::size_t end = std::min(list.find(':', start), list.size());
            std::string piece(list.substr(start, end - start));
            // "C", "POSIX" and names like "C.UTF-8" say nothing about a language. Leaving them out
            // keeps the order empty when nothing else is set, so that Qt's list below is asked.
            if (!piece.empty() && piece != "C" && piece != "POSIX" && !piece.starts_with("C.")) order.push_back(piece);
            start = end + 1;
        }
    };
    // In the order gettext gives them precedence.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) add(value);
    if (order.empty())
        for (const QString& language : QLocale::system().uiLanguages()) order.push_back(language.toStdString());
    return order;
}

std::string bestLocalization(const std::vector<std::string>& order)
{
    // The first entry with a translation wins, whatever comes later: {"fr_FR", "en_US", "de_DE"}
    // gives "en".
    for (const std::string& entry : order) {
        // Cuts region, encoding and variant: "de_AT.UTF-8" and "de-AT" both become "de". Without a
        // separator find_first_of gives npos and the whole entry stays.
        const std::string language = entry.substr(0, entry.find_first_of("_-.@"));
        if (language == "de" || language == "en") return language;
    }
    return "de";
}

std::string appLanguageEffectiveCode(AppLanguage chosen, const std::vector<std::string>& systemOrder)
{
    switch (chosen) {
    case AppLanguage::de: return "de";
    case AppLanguage::en: return "en";
    case AppLanguage::system: return bestLocalization(systemOrder);
    }
    return "de";
}

std::string launchLanguageCode(const UserDefaults& defaults, const std::vector<std::string>& systemOrder,
                               bool ownChoice)
{
    // Only the exact codes that appLanguageSave writes count. Any other stored text, "de-DE" for
    // instance, is passed over and the system's order decides.
    if (auto own = defaults.text(appLanguagesKey); ownChoice && own && (*own == "de" || *own == "en")) return *own;
    return bestLocalization(systemOrder);
}

// "kill -0" sends no signal and only tests whether the process exists, so the loop looks again
// every 0.2 seconds until it has ended. exec then replaces the shell with the application, so no
// shell stays behind.
RestartCommand restartCommand(qint64 pid, const QString& binary, const QStringList& arguments)
{
    // Only the process number, a decimal number, is part of the script.
    const QString script =
        "while /bin/kill -0 " + QString::number(pid) + " 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\" \"$@\"";
    // After "-c" and the script, sh takes the next argument as $0 and the rest as $@. The binary
    // therefore has to come directly after the script, and spaces in it or in the arguments need
    // no quoting.
    QStringList shellArguments{"-c", script, binary};
    shellArguments += arguments;
    return {"/bin/sh", shellArguments};
}

AppLanguageTranslator::AppLanguageTranslator(UserDefaultsPtr defaults, std::vector<std::string> systemOrder,
                                             std::optional<bool> ownChoice)
    : running_(launchLanguageCode(*defaults, systemOrder, ownChoice.value_or(Edition::isKanzelfunkEdition())))
{
}

// Every code but "en" counts as German. With "de", a system in de_AT keeps de_AT, while one in
// en_GB gets de_DE.
QLocale interfaceLocale(const std::string& runningCode, const QLocale& system)
{
    const QLocale::Language language = runningCode == "en" ? QLocale::English : QLocale::German;
    if (system.language() == language) return system;
    return language == QLocale::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                        : QLocale(QLocale::German, QLocale::Germany);
}

void AppLanguageTranslator::install(QCoreApplication& app)
{
    // The source texts are German, so without the English file the interface is German anyway.
    // running_ has to say so before the next step, which then loads Qt's German texts. The
    // application does not take ownership of installed translators, so this object has to live as
    // long as the interface.
    if (running_ == "en") {
        if (translator_.load(":/i18n/kelvane_en.qm"))
            app.installTranslator(&translator_);
        else
            running_ = "de";
    }
    // Qt's dialogs speak English by themselves; a German window gets Qt's German file, where the
    // system has it (Debian's qt6-translations-l10n).
    if (running_ == "de" && qtTranslator_.load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_",
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qtTexts_ = app.installTranslator(&qtTranslator_);
    // Comes after the fallback above, so that number formats and system checks follow the language
    // really shown.
    QLocale::setDefault(interfaceLocale(running_, QLocale::system()));
    SystemChecks::setInterfaceLanguage(running_);
}

// choice_ is read through the member defaults_, because the parameter has been moved from by then;
// this relies on defaults_ being declared before choice_.
AppLanguageModel::AppLanguageModel(UserDefaultsPtr defaults, std::string runningCode, AppModel* model,
                                   AppDelegate* delegate, Starter starter, std::function<void()> beep,
                                   std::function<std::vector<std::string>()> systemOrder, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), running_(std::move(runningCode)), model_(model),
      delegate_(delegate), starter_(std::move(starter)), beep_(std::move(beep)), systemOrder_(std::move(systemOrder)),
      choice_(appLanguageSaved(*defaults_))
{
    if (!starter_)
        starter_ = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!beep_) beep_ = [] { QApplication::beep(); };
    if (!systemOrder_) systemOrder_ = [] { return systemLanguageOrder(); };
    // dialogText depends on whether a session is live, so a bound dialog has to read it again when
    // that changes.
    if (model_) connect(model_, &AppModel::sessionLiveChanged, this, &AppLanguageModel::dialogTextChanged);
}

QString AppLanguageModel::choice() const { return QString::fromStdString(appLanguageRawValue(choice_)); }

QStringList AppLanguageModel::labels() const
{
    return {appLanguageLabel(AppLanguage::system), appLanguageLabel(AppLanguage::de),
            appLanguageLabel(AppLanguage::en)};
}

// Same order as labels(), so that one index fits both lists; each text must be one
// appLanguageFromRawValue knows.
QStringList AppLanguageModel::rawValues() const { return {"system", "de", "en"}; }

// An unknown text or the current choice changes nothing and sends no signal. Otherwise the choice
// is stored before choiceChanged, so receivers already see the new state.
void AppLanguageModel::setChoice(const QString& raw)
{
    auto chosen = appLanguageFromRawValue(raw.toStdString());
    if (!chosen || *chosen == choice_) return;
    choice_ = *chosen;
    appLanguageSave(choice_, *defaults_);
    Q_EMIT choiceChanged();
    if (hintVisible()) setRestartAsk(true);
}

// Compares languages and not choices: with English running on an English system, a change from
// "en" to "system" needs no restart.
bool AppLanguageModel::hintVisible() const { return appLanguageEffectiveCode(choice_, systemOrder_()) != running_; }

void AppLanguageModel::setRestartAsk(bool ask)
{
    if (ask == restartAsk_) return;
    restartAsk_ = ask;
    Q_EMIT restartAskChanged();
}

QString AppLanguageModel::dialogText() const
{
    if (model_ && model_->sessionLive())
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "Gerade läuft eine Übersetzung. Beim Neustart setzt sie für einige "
                                                   "Sekunden aus und läuft dann von selbst weiter. Besser nach dem "
                                                   "Gottesdienst neu starten."));
    return uiText(
        QT_TRANSLATE_NOOP("Kelvane", "Die App schließt sich und öffnet sich gleich wieder in der neuen Sprache."));
}

void AppLanguageModel::newStart()
{
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself, which restartCommand gets separately; left in, it
    // would reach the new process as an extra argument.
    if (!arguments.isEmpty()) arguments.removeFirst();
    const RestartCommand command =
        restartCommand(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath(), arguments);
    // The script starts before the application quits, as it waits for this process to end. If it
    // cannot start, the application simply keeps running.
    if (!starter_(command.program, command.arguments)) {
        // The choice stays stored and takes effect at the next launch.
        beep_();
        return;
    }
    if (delegate_) delegate_->applicationShouldTerminate();
}

AppLanguageModel::~AppLanguageModel() = default;

} // namespace kelvane
