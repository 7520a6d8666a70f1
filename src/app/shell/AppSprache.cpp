/*
 * Decides between German and English for the whole run and lets the user change that for the next
 * one. The stored choice comes first if the edition allows it, then the system's languages, then
 * German. AppSpracheTranslator applies the result once at launch, before the running code is
 * final. AppSpracheModell works on the same user defaults: it stores a new choice, checks whether
 * it would lead to another code than the running one, and can start the application afresh.
 */
#include "app/shell/AppSprache.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <cstdlib>

#include "app/model/AppModel.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/UiText.hpp"
#include "core/edition/Produkt.hpp"
#include "platform/system/SystemChecks.hpp"

namespace kelvane {

std::optional<AppSprache> appSpracheFromRawValue(std::string_view raw)
{
    if (raw == "system") return AppSprache::system;
    if (raw == "de") return AppSprache::de;
    if (raw == "en") return AppSprache::en;
    return std::nullopt;
}

std::string appSpracheRawValue(AppSprache sprache)
{
    switch (sprache) {
    case AppSprache::system: return "system";
    case AppSprache::de: return "de";
    case AppSprache::en: return "en";
    }
    // The compiler sees a way past the switch for values that are no enumerator; such a value is
    // written as "system".
    return "system";
}

QString appSpracheLabel(AppSprache sprache)
{
    switch (sprache) {
    case AppSprache::system: return uiText(QT_TRANSLATE_NOOP("Kelvane", "Wie das System"));
    // The languages' own names read the same in every language.
    case AppSprache::de: return "Deutsch";
    case AppSprache::en: return "English";
    }
    return {};
}

AppSprache appSpracheGespeichert(const UserDefaults& defaults)
{
    // Reading never fails: a missing or unknown text simply means system, so a damaged entry
    // cannot block the launch.
    auto text = defaults.text(appSpracheKey);
    if (!text) return AppSprache::system;
    auto sprache = appSpracheFromRawValue(*text);
    return sprache && *sprache != AppSprache::system ? *sprache : AppSprache::system;
}

void appSpracheSpeichern(AppSprache sprache, UserDefaults& defaults)
{
    // appSpracheKey serves the picker and appLanguagesKey serves the launch. Writing just one
    // would let the picker show a language that the next launch does not use.
    defaults.set(appSpracheKey, appSpracheRawValue(sprache));
    if (sprache == AppSprache::system)
        defaults.remove(appLanguagesKey);
    else
        defaults.set(appLanguagesKey, appSpracheRawValue(sprache));
}

std::vector<std::string> systemLanguageOrder()
{
    std::vector<std::string> order;
    auto add = [&](std::string_view list) {
        // LANGUAGE is a colon-separated list; the locale variables hold one name each.
        std::size_t start = 0;
        // An empty list or a trailing colon still gives one last round, whose empty piece is
        // dropped. "en_GB:de" is cut at 5 into "en_GB" and, from 6 to 8, "de"; with start at 9 the
        // loop stops.
        while (start <= list.size()) {
            // Without min, the last piece would end at npos, and start would wrap round to 0 in
            // the step below.
            const std::size_t end = std::min(list.find(':', start), list.size());
            std::string piece(list.substr(start, end - start));
            // LANG set to "C.UTF-8" alone adds nothing here, so the order stays empty and Qt is
            // asked instead.
            if (!piece.empty() && piece != "C" && piece != "POSIX" && !piece.starts_with("C.")) order.push_back(piece);
            start = end + 1;
        }
    };
    // In the order gettext gives them precedence.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) add(value);
    // Qt's list is a substitute and never an addition: one usable name from the variables is
    // enough to leave it out.
    if (order.empty())
        for (const QString& language : QLocale::system().uiLanguages()) order.push_back(language.toStdString());
    return order;
}

std::string bestLocalization(const std::vector<std::string>& order)
{
    // Walks the list in the user's order of preference and stops at the first language with a
    // translation, so {"nl", "de_CH", "en"} gives "de".
    for (const std::string& entry : order) {
        // Compares the bare language, since "en_US.UTF-8", "en-GB" and "en" all share one
        // translation. Upper-case codes do not match.
        const std::string language = entry.substr(0, entry.find_first_of("_-.@"));
        if (language == "de" || language == "en") return language;
    }
    return "de";
}

std::string appSpracheWirksamerCode(AppSprache sprache, const std::vector<std::string>& systemOrder)
{
    switch (sprache) {
    case AppSprache::de: return "de";
    case AppSprache::en: return "en";
    case AppSprache::system: return bestLocalization(systemOrder);
    }
    return "de";
}

std::string launchLanguageCode(const UserDefaults& defaults, const std::vector<std::string>& systemOrder,
                               bool ownChoice)
{
    // With ownChoice false a stored code is ignored but left in place. Otherwise it outranks the
    // system's order, provided it is exactly "de" or "en".
    if (auto own = defaults.text(appLanguagesKey); ownChoice && own && (*own == "de" || *own == "en")) return *own;
    return bestLocalization(systemOrder);
}

// The new instance must not start while the old one still runs, so the script polls the process
// number with "kill -0", which tests for the process without disturbing it. Thanks to exec the
// application takes over the shell's own process.
RestartCommand restartCommand(qint64 pid, const QString& binary, const QStringList& arguments)
{
    // Only the process number, a decimal number, is part of the script.
    const QString script =
        "while /bin/kill -0 " + QString::number(pid) + " 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\" \"$@\"";
    // The position matters: sh reads the argument after the script as $0, here the binary to
    // start, and the following ones as "$@", which keeps each argument whole even with spaces.
    QStringList shellArguments{"-c", script, binary};
    shellArguments += arguments;
    return {"/bin/sh", shellArguments};
}

// Without an explicit ownChoice the running edition decides whether the stored code counts.
AppSpracheTranslator::AppSpracheTranslator(UserDefaultsPtr defaults, std::vector<std::string> systemOrder,
                                           std::optional<bool> ownChoice)
    : running_(launchLanguageCode(*defaults, systemOrder, ownChoice.value_or(Produkt::istKanzelfunk())))
{
}

// Keeps the system's regional habits only if its language matches: "en" on en_GB stays en_GB, but
// "en" on de_DE becomes en_US.
QLocale interfaceLocale(const std::string& runningCode, const QLocale& system)
{
    const QLocale::Language language = runningCode == "en" ? QLocale::English : QLocale::German;
    if (system.language() == language) return system;
    return language == QLocale::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                        : QLocale(QLocale::German, QLocale::Germany);
}

void AppSpracheTranslator::install(QCoreApplication& app)
{
    // This step has to come first because it may change running_ to "de", on which the German
    // texts, the locale and the system checks below depend. The translators are members since Qt
    // only refers to an installed one and does not keep it alive.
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
        qtTexte_ = app.installTranslator(&qtTranslator_);
    QLocale::setDefault(interfaceLocale(running_, QLocale::system()));
    SystemChecks::setInterfaceLanguage(running_);
}

// An empty starter, beep or systemOrder is replaced by the real system call, so a caller can pass
// its own and start no process. wahl_ reads the member defaults_, which is declared earlier and so
// already holds the pointer.
AppSpracheModell::AppSpracheModell(UserDefaultsPtr defaults, std::string runningCode, AppModel* model,
                                   AppDelegate* delegate, Starter starter, std::function<void()> beep,
                                   std::function<std::vector<std::string>()> systemOrder, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), running_(std::move(runningCode)), model_(model),
      delegate_(delegate), starter_(std::move(starter)), beep_(std::move(beep)), systemOrder_(std::move(systemOrder)),
      wahl_(appSpracheGespeichert(*defaults_))
{
    if (!starter_)
        starter_ = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!beep_) beep_ = [] { QApplication::beep(); };
    if (!systemOrder_) systemOrder_ = [] { return systemLanguageOrder(); };
    // Passes the model's signal on, as the dialog's wording differs while a session is live.
    if (model_) connect(model_, &AppModel::sessionLiveChanged, this, &AppSpracheModell::dialogTextChanged);
}

QString AppSpracheModell::wahl() const { return QString::fromStdString(appSpracheRawValue(wahl_)); }

QStringList AppSpracheModell::labels() const
{
    return {appSpracheLabel(AppSprache::system), appSpracheLabel(AppSprache::de), appSpracheLabel(AppSprache::en)};
}

// Has to stay in step with labels(): the entry at index 1 is "de" here and "Deutsch" there.
QStringList AppSpracheModell::rawValues() const { return {"system", "de", "en"}; }

// Returns early for unknown texts and for the choice already set, so nothing is written or
// signalled twice. The member and the store both change before the signal, because a receiver may
// read them at once.
void AppSpracheModell::setWahl(const QString& raw)
{
    auto sprache = appSpracheFromRawValue(raw.toStdString());
    if (!sprache || *sprache == wahl_) return;
    wahl_ = *sprache;
    appSpracheSpeichern(wahl_, *defaults_);
    Q_EMIT wahlChanged();
    // Asks only if the language would really change; going from "system" to "de" while German runs
    // on a German system raises no question.
    if (hinweisSichtbar()) setNeustartFragen(true);
}

// The system's order is read anew at each call, so the answer follows the state of the moment and
// not that of the launch.
bool AppSpracheModell::hinweisSichtbar() const { return appSpracheWirksamerCode(wahl_, systemOrder_()) != running_; }

void AppSpracheModell::setNeustartFragen(bool ask)
{
    // Signals real changes only, so a binding that writes the same value back does not set off
    // another round.
    if (ask == neustartFragen_) return;
    neustartFragen_ = ask;
    Q_EMIT neustartFragenChanged();
}

QString AppSpracheModell::dialogText() const
{
    if (model_ && model_->sessionLive())
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "Gerade läuft eine Übersetzung. Beim Neustart setzt sie für einige "
                                                   "Sekunden aus und läuft dann von selbst weiter. Besser nach dem "
                                                   "Gottesdienst neu starten."));
    return uiText(
        QT_TRANSLATE_NOOP("Kelvane", "Die App schließt sich und öffnet sich gleich wieder in der neuen Sprache."));
}

void AppSpracheModell::neuStarten()
{
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name, which the shell script receives as the binary's path; the user's own
    // arguments stay in order.
    if (!arguments.isEmpty()) arguments.removeFirst();
    const RestartCommand command =
        restartCommand(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath(), arguments);
    // Has to come before the quit: afterwards no process would be left to start the script. On
    // failure the application stays open.
    if (!starter_(command.program, command.arguments)) {
        // The choice stays stored and takes effect at the next launch.
        beep_();
        return;
    }
    // delegate_ is a QPointer and turns null when the delegate is destroyed, hence the check.
    if (delegate_) delegate_->applicationShouldTerminate();
}

AppSpracheModell::~AppSpracheModell() = default;

} // namespace kelvane
