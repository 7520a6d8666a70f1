#include "app/shell/EngineFactory.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/demo/DemoEngine.hpp"
#include "engine/session/EnginePaths.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

EnvironmentLookup environment(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(EngineFactory, PortTable)
{
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::int64_t>>> cases{
        {{"--port", "9000"}, 9000},
        {{"--port", "+9000"}, 9000},
        {{"--port", "-3"}, -3},
        {{"--port", "9000x"}, std::nullopt},
        {{"--port", ""}, std::nullopt},
        {{"--port", "+"}, std::nullopt},
        {{"--port", " 9000"}, std::nullopt},
        {{"--port"}, std::nullopt},
        {{"--port=9000"}, std::nullopt},
        {{"--port", "99999999999999999999"}, std::nullopt},
        {{"--port", "-9223372036854775808"}, std::numeric_limits<std::int64_t>::min()},
        {{"--port", "8080", "--port", "9000"}, 8080},
        {{}, std::nullopt},
    };
    for (const auto& [args, port] : cases) EXPECT_EQ(commandLinePort(args), port) << (args.empty() ? "" : args.back());
}

TEST(EngineFactory, DataDirExpandsTheTildeAndTheFirstOneCounts)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(commandLineDataDir({"--data-dir", "~/kelvane-a", "--data-dir", "/tmp/b"}), fs::path(home) / "kelvane-a");
    EXPECT_EQ(commandLineDataDir({"--data-dir", "relative"}), fs::current_path() / "relative");
    EXPECT_EQ(commandLineDataDir({"--data-dir"}), std::nullopt);
    EXPECT_EQ(commandLineDataDir({"--data-dir=/tmp/x"}), std::nullopt);
}

TEST(EngineFactory, TheDemoWinsOverADataFolderAndHasNoResumeFile)
{
    test::TempDir dir;
    const fs::path data = dir / "never-made";
    const std::vector<std::string> args{"--data-dir", data.string(), "--demo"};
    boost::asio::io_context io;
    auto made = makeEngine(args, io.get_executor(), std::make_shared<MemoryDefaults>());
    EXPECT_TRUE(made.demo);
    EXPECT_NE(dynamic_cast<DemoEngine*>(made.engine.get()), nullptr);
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(makeResumeStore(args), nullptr);
}

TEST(EngineFactory, ResumeFileLiesInTheDataFolderUnlessNothingStarts)
{
    EXPECT_EQ(makeResumeStore({"--data-dir", "/tmp/kelvane-x", "--no-start"}), nullptr);
    auto store = makeResumeStore({"--data-dir", "/tmp/kelvane-x", "--data-dir", "/tmp/other"});
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), fs::path("/tmp/kelvane-x") / "resume-session.json");
    auto standard = makeResumeStore({});
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->path().filename(), "resume-session.json");
}

TEST(EngineFactory, DataFolderSessionConfiguration)
{
    const fs::path dir = "/tmp/kelvane-data";
    auto config = dataDirSessionConfig(dir, environment({}));
    EXPECT_EQ(config.settingsURL, dir / "settings.json");
    EXPECT_EQ(config.glossaryURL, dir / "glossary.json");
    EXPECT_EQ(config.propresenterMappingURL, dir / "propresenter-mapping.json");
    EXPECT_EQ(config.propresenterContextURL, std::nullopt);
    EXPECT_EQ(config.hlsRoot, dir / "hls");
    EXPECT_EQ(config.recordingOverride, std::nullopt) << "the recording switch decides";
    EXPECT_EQ(config.recordingFolder, dir / "recordings");
    EXPECT_FALSE(config.onlineTunnelEnabled);
    EXPECT_FALSE(config.bundledSpeakers);
    EXPECT_FALSE(config.elevenAccountFetch);

    EXPECT_TRUE(dataDirSessionConfig(dir, environment({{"KELVANELIVE_BUNDLED_SPEAKERS", "1"}})).bundledSpeakers);
    EXPECT_FALSE(dataDirSessionConfig(dir, environment({{"KELVANELIVE_BUNDLED_SPEAKERS", "true"}})).bundledSpeakers);

    auto fake = dataDirSessionConfig(dir, environment({{"KELVANELIVE_FAKE_ELEVEN_ACCOUNT", ""}}));
    ASSERT_TRUE(fake.elevenAccountFetch);
    boost::asio::io_context io;
    std::optional<std::string> answer;
    boost::asio::co_spawn(io, fake.elevenAccountFetch(), [&](std::exception_ptr, std::string text) { answer = text; });
    io.run();
    EXPECT_EQ(answer, "");
}

TEST(EngineFactory, WindowAndHeadlessSessionConfigurationTable)
{
    const fs::path dir = "/tmp/kelvane-data";
    const auto env = environment({{"KELVANELIVE_BUNDLED_SPEAKERS", "1"}, {"KELVANELIVE_FAKE_ELEVEN_ACCOUNT", "{}"}});
    struct Case {
        EngineHost host;
        bool dataDir;
        bool tunnel;
        bool contextFile;
        bool bundledSpeakers;
        bool fakeAccount;
    };
    const std::vector<Case> cases{
        {EngineHost::window, true, false, false, true, true},
        {EngineHost::window, false, true, true, true, false},
        {EngineHost::headless, true, true, true, false, true},
        {EngineHost::headless, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host == EngineHost::window ? "window" : "headless") +
                     (c.dataDir ? " with a data folder" : " without one"));
        EngineRequest request;
        request.host = c.host;
        if (c.dataDir) request.dataDir = dir;
        const auto config = liveSessionConfig(request, env);
        EXPECT_EQ(config.onlineTunnelEnabled, c.tunnel);
        EXPECT_EQ(config.propresenterContextURL.has_value(), c.contextFile);
        EXPECT_EQ(config.bundledSpeakers, c.bundledSpeakers);
        EXPECT_EQ(static_cast<bool>(config.elevenAccountFetch), c.fakeAccount);
        EXPECT_EQ(config.hlsRoot, c.dataDir ? dir / "hls" : EnginePaths::hlsRoot());
        EXPECT_EQ(config.settingsURL.parent_path() == dir, c.dataDir);
        if (c.dataDir && c.contextFile) {
            EXPECT_EQ(config.propresenterContextURL, dir / "propresenter-context.json");
        }
        ASSERT_TRUE(config.voiceDirector);
        EXPECT_TRUE(config.voiceDirector->neuralEngine);
        EXPECT_TRUE(config.makeRecorder);
    }
}

TEST(EngineFactory, TheWindowAndTheHeadlessProgramAskForTheSameEngine)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const auto window = windowEngineRequest({"--data-dir", "~/kelvane-a", "--demo"});
    EXPECT_EQ(window.host, EngineHost::window);
    EXPECT_EQ(window.dataDir, fs::path(home) / "kelvane-a");
    EXPECT_TRUE(window.demo);
    EXPECT_EQ(window.arguments.size(), 3u);

    const std::vector<std::string> args{"--headless", "--data-dir", "~/kelvane-a", "--data-dir", "/tmp/b"};
    const auto headless = headlessEngineRequest(parseCommandLine(args));
    EXPECT_EQ(headless.host, EngineHost::headless);
    EXPECT_EQ(headless.dataDir, window.dataDir);
    EXPECT_FALSE(headless.demo);
    EXPECT_EQ(headless.arguments, args);
    EXPECT_EQ(headlessEngineRequest(parseCommandLine({"--data-dir", "relative"})).dataDir,
              fs::current_path() / "relative");
    EXPECT_EQ(headlessEngineRequest(parseCommandLine({"--headless"})).dataDir, std::nullopt);
}

TEST(EngineFactory, TheHeadlessDemoIsTheDemoEngine)
{
    test::TempDir dir;
    const fs::path data = dir / "never-made";
    boost::asio::io_context io;
    auto made =
        makeEngine(headlessEngineRequest(parseCommandLine({"--headless", "--demo", "--data-dir", data.string()})),
                   io.get_executor(), std::make_shared<MemoryDefaults>());
    EXPECT_TRUE(made.demo);
    EXPECT_NE(dynamic_cast<DemoEngine*>(made.engine.get()), nullptr);
    EXPECT_EQ(made.live, nullptr);
    EXPECT_FALSE(fs::exists(data));
}

TEST(EngineFactory, BackgroundLaunchCountsAnyValue)
{
    EXPECT_TRUE(isBackgroundLaunch(environment({{"KELVANELIVE_HINTERGRUND", ""}})));
    EXPECT_TRUE(isBackgroundLaunch(environment({{"KELVANELIVE_HINTERGRUND", "0"}})));
    EXPECT_FALSE(isBackgroundLaunch(environment({})));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
