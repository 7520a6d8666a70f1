#include "app/shell/AppLanguage.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/UserDefaults.hpp"
#include "app/base/LiveTexts.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/ProgramStart.hpp"
#include "app/status/LivePageModel.hpp"
#include "platform/system/SystemChecks.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TEST(AppLanguage, RawValuesAndTheStoredChoice)
{
    EXPECT_EQ(appLanguageFromRawValue("system"), AppLanguage::system);
    EXPECT_EQ(appLanguageFromRawValue("de"), AppLanguage::de);
    EXPECT_EQ(appLanguageFromRawValue("en"), AppLanguage::en);
    for (const char* other : {"System", "fr", "", "EN"}) EXPECT_EQ(appLanguageFromRawValue(other), std::nullopt);

    MemoryDefaults defaults;
    EXPECT_EQ(appLanguageSaved(defaults), AppLanguage::system);
    for (const char* stored : {"fr", "System", "system"}) {
        defaults.set(appLanguageKey, std::string(stored));
        EXPECT_EQ(appLanguageSaved(defaults), AppLanguage::system) << stored;
    }
    defaults.put(appLanguageKey, true);
    EXPECT_EQ(appLanguageSaved(defaults), AppLanguage::system);

    appLanguageSave(AppLanguage::en, defaults);
    EXPECT_EQ(defaults.text(appLanguageKey), "en");
    EXPECT_EQ(defaults.text(appLanguagesKey), "en");
    EXPECT_EQ(appLanguageSaved(defaults), AppLanguage::en);
    appLanguageSave(AppLanguage::system, defaults);
    EXPECT_EQ(defaults.text(appLanguageKey), "system");
    EXPECT_FALSE(defaults.contains(appLanguagesKey));
}

TEST(AppLanguage, EffectiveAndLaunchCodes)
{
    EXPECT_EQ(appLanguageEffectiveCode(AppLanguage::de, {"en_US.UTF-8"}), "de");
    EXPECT_EQ(appLanguageEffectiveCode(AppLanguage::en, {"de_DE"}), "en");
    const std::vector<std::pair<std::vector<std::string>, std::string>> orders{{{"fr_FR.UTF-8", "en_GB.UTF-8"}, "en"},
                                                                               {{"de_CH.UTF-8"}, "de"},
                                                                               {{"en-US", "de-DE"}, "en"},
                                                                               {{"fr"}, "de"},
                                                                               {{}, "de"},
                                                                               {{"english"}, "de"}};
    for (const auto& [order, code] : orders) EXPECT_EQ(appLanguageEffectiveCode(AppLanguage::system, order), code);

    MemoryDefaults defaults;
    EXPECT_EQ(launchLanguageCode(defaults, {"en_US"}), "en");
    appLanguageSave(AppLanguage::de, defaults);
    EXPECT_EQ(launchLanguageCode(defaults, {"en_US"}), "de");
    EXPECT_EQ(appLanguageLabel(AppLanguage::system), "Wie das System");
    EXPECT_EQ(appLanguageLabel(AppLanguage::en), "English");
}

// The church edition offers no language choice: an English choice the product edition stored
// on this computer must not turn its window English.
TEST(AppLanguage, OnlyTheEditionWithTheChoiceFollowsTheStoredOne)
{
    MemoryDefaults defaults;
    appLanguageSave(AppLanguage::en, defaults);
    EXPECT_EQ(launchLanguageCode(defaults, {"de_DE.UTF-8"}, true), "en");
    EXPECT_EQ(launchLanguageCode(defaults, {"de_DE.UTF-8"}, false), "de");
    EXPECT_EQ(launchLanguageCode(defaults, {"en_GB.UTF-8"}, false), "en");
}

// Qt's own dialogs (the file dialog of the input page, the print dialog of the QR page) speak
// the interface language: German through Qt's German file, English by themselves.
TEST(AppLanguage, QtsOwnTextsFollowTheInterfaceLanguage)
{
    const QLocale before;
    for (const auto& [code, cancel] :
         std::vector<std::pair<std::string, QString>>{{"de", "Abbrechen"}, {"en", "Cancel"}}) {
        auto defaults = std::make_shared<MemoryDefaults>();
        appLanguageSave(code == "de" ? AppLanguage::de : AppLanguage::en, *defaults);
        AppLanguageTranslator language(defaults, {"fr_FR.UTF-8"}, true);
        language.install(*QCoreApplication::instance());
        EXPECT_EQ(language.qtTextsLoaded(), code == "de") << code;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel) << code;
    }
    QLocale::setDefault(before);
}

TEST(AppLanguage, TheHelpFollowsTheSystemsLanguage)
{
    EXPECT_TRUE(programHelpText("de").starts_with("Aufruf: kelvane-live")) << programHelpText("de");
    EXPECT_TRUE(programHelpText("en").starts_with("Usage: kelvane-live")) << programHelpText("en");
    EXPECT_NE(programHelpText("en").find("--data-dir FOLDER"), std::string::npos);
    EXPECT_EQ(bestLocalization({"en_US.UTF-8"}), "en");
}

TEST(AppLanguage, NumbersAndLanguageNamesFollowTheInterfaceLanguageAtLaunch)
{
    const QLocale before;
    for (const auto& [code, decimal] :
         std::vector<std::pair<std::string, std::string>>{{"de", "0,5 s"}, {"en", "0.5 s"}, {"de", "0,5 s"}}) {
        auto defaults = std::make_shared<MemoryDefaults>();
        appLanguageSave(code == "de" ? AppLanguage::de : AppLanguage::en, *defaults);
        AppLanguageTranslator language(defaults, {"fr_FR.UTF-8"}, true);
        language.install(*QCoreApplication::instance());
        ASSERT_EQ(language.runningCode(), code);
        EXPECT_EQ(LiveTexts::seconds(0.5, LivePageModel::localeFormat()), decimal) << code;
        EXPECT_EQ(SystemChecks::languageName("fr"), code == "de" ? "Französisch" : "French");
    }
    QLocale::setDefault(before);
}

TEST(AppLanguage, TheNumberLocaleIsTheSystemsOnlyWhenItSpeaksTheInterfaceLanguage)
{
    const std::vector<std::tuple<std::string, QLocale, QLocale>> cases{
        {"de", QLocale::c(), QLocale(QLocale::German, QLocale::Germany)},
        {"de", QLocale(QLocale::German, QLocale::Austria), QLocale(QLocale::German, QLocale::Austria)},
        {"de", QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)},
        {"en", QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)},
        {"en", QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::English, QLocale::UnitedKingdom)},
        {"en", QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    for (const auto& [code, system, expected] : cases)
        EXPECT_EQ(interfaceLocale(code, system).name(), expected.name()) << code << " " << system.name().toStdString();
}

TEST(AppLanguage, TheScriptStartsTheBinaryOnceTheOldProcessHasGone)
{
    test::TempDir dir;
    // A process that has ended: the script's wait is over at once.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);

    // A binary in a folder with a blank and an argument with quotes reach it unchanged.
    fs::create_directories(dir / "mit Leer");
    const fs::path binary = dir / "mit Leer" / "kelvane \"live\"";
    const fs::path out = dir / "args.txt";
    {
        std::ofstream script(binary);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    }
    fs::permissions(binary, fs::perms::owner_all);
    const auto command =
        restartCommand(gone, QString::fromStdString(binary.string()), {"--data-dir", "/tmp/a b", "$(touch x)"});
    QProcess process;
    process.start(command.program, command.arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    QFile written(QString::fromStdString(out.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "--data-dir\n/tmp/a b\n$(touch x)\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
