#include "app/shell/AppSprache.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <fstream>

#include "app/model/AppModelHarness.hpp"
#include "app/shell/AppDelegate.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TEST(AppSprache, RawValuesAndTheStoredChoice)
{
    EXPECT_EQ(appSpracheFromRawValue("system"), AppSprache::system);
    EXPECT_EQ(appSpracheFromRawValue("de"), AppSprache::de);
    EXPECT_EQ(appSpracheFromRawValue("en"), AppSprache::en);
    for (const char* other : {"System", "fr", "", "EN"}) EXPECT_EQ(appSpracheFromRawValue(other), std::nullopt);

    MemoryDefaults defaults;
    EXPECT_EQ(appSpracheGespeichert(defaults), AppSprache::system);
    for (const char* stored : {"fr", "System", "system"}) {
        defaults.set(appSpracheKey, std::string(stored));
        EXPECT_EQ(appSpracheGespeichert(defaults), AppSprache::system) << stored;
    }
    defaults.put(appSpracheKey, true);
    EXPECT_EQ(appSpracheGespeichert(defaults), AppSprache::system);

    appSpracheSpeichern(AppSprache::en, defaults);
    EXPECT_EQ(defaults.text(appSpracheKey), "en");
    EXPECT_EQ(defaults.text(appLanguagesKey), "en");
    EXPECT_EQ(appSpracheGespeichert(defaults), AppSprache::en);
    appSpracheSpeichern(AppSprache::system, defaults);
    EXPECT_EQ(defaults.text(appSpracheKey), "system");
    EXPECT_FALSE(defaults.contains(appLanguagesKey));
}

TEST(AppSprache, EffectiveAndLaunchCodes)
{
    EXPECT_EQ(appSpracheWirksamerCode(AppSprache::de, {"en_US.UTF-8"}), "de");
    EXPECT_EQ(appSpracheWirksamerCode(AppSprache::en, {"de_DE"}), "en");
    const std::vector<std::pair<std::vector<std::string>, std::string>> orders{{{"fr_FR.UTF-8", "en_GB.UTF-8"}, "en"},
                                                                               {{"de_CH.UTF-8"}, "de"},
                                                                               {{"en-US", "de-DE"}, "en"},
                                                                               {{"fr"}, "de"},
                                                                               {{}, "de"},
                                                                               {{"english"}, "de"}};
    for (const auto& [order, code] : orders) EXPECT_EQ(appSpracheWirksamerCode(AppSprache::system, order), code);

    MemoryDefaults defaults;
    EXPECT_EQ(launchLanguageCode(defaults, {"en_US"}), "en");
    appSpracheSpeichern(AppSprache::de, defaults);
    EXPECT_EQ(launchLanguageCode(defaults, {"en_US"}), "de");
    EXPECT_EQ(appSpracheLabel(AppSprache::system), "Wie das System");
    EXPECT_EQ(appSpracheLabel(AppSprache::en), "English");
}

struct SpracheFixture : AppModelFixture {
    std::vector<std::string> systemOrder{"de_DE.UTF-8"};
    int terminated = 0;
    int beeps = 0;
    bool startWorks = true;
    std::vector<std::pair<QString, QStringList>> started;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<AppSpracheModell> sprache;

    AppSpracheModell& build(std::string running = "de")
    {
        make();
        delegate = std::make_unique<AppDelegate>([] {}, [this] { ++terminated; });
        sprache = std::make_unique<AppSpracheModell>(
            defaults, std::move(running), model.get(), delegate.get(),
            [this](const QString& program, const QStringList& args) {
                started.emplace_back(program, args);
                return startWorks;
            },
            [this] { ++beeps; }, [this] { return systemOrder; });
        return *sprache;
    }
    ~SpracheFixture() override
    {
        sprache.reset();
        delegate.reset();
    }
};

TEST_F(SpracheFixture, PickingTheRunningLanguageStoresItWithoutADialog)
{
    auto& s = build("de");
    EXPECT_EQ(s.wahl(), "system");
    EXPECT_FALSE(defaults->contains(appSpracheKey));
    s.setWahl("de");
    EXPECT_EQ(defaults->text(appSpracheKey), "de");
    EXPECT_EQ(defaults->text(appLanguagesKey), "de");
    EXPECT_FALSE(s.neustartFragen());
    EXPECT_FALSE(s.hinweisSichtbar());
}

TEST_F(SpracheFixture, PickingEnglishAsksAndTheHintStaysAfterLater)
{
    auto& s = build("de");
    s.setWahl("en");
    EXPECT_TRUE(s.neustartFragen());
    EXPECT_TRUE(s.hinweisSichtbar());
    EXPECT_EQ(s.dialogText(), "Die App schließt sich und öffnet sich gleich wieder in der neuen Sprache.");
    SessionInfo live;
    live.live = true;
    model->applyStatus(live);
    EXPECT_TRUE(s.dialogText().startsWith("Gerade läuft eine Übersetzung."));
    s.setNeustartFragen(false); // "Später"
    EXPECT_TRUE(s.hinweisSichtbar());
    EXPECT_TRUE(started.empty());
    s.setWahl("de");
    EXPECT_FALSE(s.hinweisSichtbar());
}

TEST_F(SpracheFixture, TheSystemChoiceFollowsTheOrderAtTheMomentOfPicking)
{
    auto& s = build("de");
    s.setWahl("en");
    s.setNeustartFragen(false);
    systemOrder = {"en_US.UTF-8"};
    s.setWahl("system");
    EXPECT_FALSE(defaults->contains(appLanguagesKey));
    EXPECT_TRUE(s.neustartFragen());
}

TEST_F(SpracheFixture, RestartStartsTheScriptAndQuitsThroughTheDelegate)
{
    auto& s = build("de");
    s.neuStarten();
    ASSERT_EQ(started.size(), 1u);
    const auto& [program, args] = started.front();
    EXPECT_EQ(program, "/bin/sh");
    ASSERT_GE(args.size(), 3);
    EXPECT_EQ(args[0], "-c");
    EXPECT_TRUE(args[1].contains(QString::number(QCoreApplication::applicationPid())));
    EXPECT_FALSE(args[1].contains(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(args[2], QCoreApplication::applicationFilePath());
    ASSERT_TRUE(until([&] { return terminated == 1; }));
    EXPECT_EQ(beeps, 0);
}

TEST_F(SpracheFixture, ARestartThatCannotStartOnlyBeeps)
{
    auto& s = build("de");
    startWorks = false;
    s.setWahl("en");
    s.neuStarten();
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(defaults->text(appSpracheKey), "en");
}

TEST(AppSprache, TheScriptStartsTheBinaryOnceTheOldProcessHasGone)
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
