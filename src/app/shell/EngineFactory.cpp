#include "app/shell/EngineFactory.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "app/base/AppShell.hpp"
#include "app/demo/DemoEngine.hpp"
#include "core/coupling/Coupling.hpp"
#include "core/edition/Edition.hpp"
#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/AppPaths.hpp"
#include "engine/accounts/AccountServices.hpp"
#include "engine/propresenter/ProPresenterLinks.hpp"
#include "engine/recording/ServiceFolderRecorder.hpp"
#include "engine/session/EnginePaths.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/video_speaker/VideoSpeakerDummy.hpp"
#include "engine/window/LiveEngine.hpp"
#include "platform/discovery/AvahiDnsSd.hpp"
#include "platform/secrets/LibsecretStore.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/system/EspeakNeuralVoice.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace kelvane {

namespace fs = std::filesystem;

std::optional<std::string> processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::optional<std::int64_t> commandLinePort(const std::vector<std::string>& arguments)
{
    auto value = commandLineValue(arguments, "--port");
    if (!value) return std::nullopt;
    std::string_view text = *value;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parsed with the sign, so the most negative number still fits.
    const std::string signedText = (negative ? "-" : "") + std::string(text);
    std::int64_t port = 0;
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), port);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return port;
}

namespace {

fs::path engineFactoryFolder(const std::string& value)
{
    std::error_code ignored;
    fs::path path = AppPaths::expandTilde(value);
    fs::path absolute = fs::absolute(path, ignored);
    return absolute.empty() ? path : absolute;
}

} // namespace

std::optional<fs::path> commandLineDataDir(const std::vector<std::string>& arguments)
{
    auto value = commandLineValue(arguments, "--data-dir");
    if (!value) return std::nullopt;
    return engineFactoryFolder(*value);
}

bool isBackgroundLaunch(const EnvironmentLookup& env) { return env("KELVANELIVE_HINTERGRUND").has_value(); }

namespace {

// A fixed cloud-voice account answer instead of the service, for tests and demonstrations.
void engineFactoryFakeAccount(LiveSessionConfig& config, const EnvironmentLookup& env)
{
    if (auto account = env("KELVANELIVE_FAKE_ELEVEN_ACCOUNT"))
        config.elevenAccountFetch = [text = *account]() -> boost::asio::awaitable<std::string> { co_return text; };
}

} // namespace

LiveSessionConfig dataDirSessionConfig(const fs::path& dataDir, const EnvironmentLookup& env)
{
    LiveSessionConfig config = LiveSessionConfig::forDataDirectory(dataDir);
    config.propresenterContextURL = std::nullopt;
    config.bundledSpeakers = env("KELVANELIVE_BUNDLED_SPEAKERS") == std::optional<std::string>("1");
    engineFactoryFakeAccount(config, env);
    return config;
}

EngineRequest windowEngineRequest(const std::vector<std::string>& arguments)
{
    return {arguments, commandLineDataDir(arguments), commandLineHas(arguments, "--demo"), EngineHost::window};
}

EngineRequest headlessEngineRequest(const CommandLine& line)
{
    std::optional<fs::path> dataDir;
    if (line.dataDir) dataDir = engineFactoryFolder(*line.dataDir);
    return {line.arguments, dataDir, line.demo, EngineHost::headless};
}

LiveSessionConfig liveSessionConfig(const EngineRequest& request, const EnvironmentLookup& env)
{
    const bool headless = request.host == EngineHost::headless;
    LiveSessionConfig config = !request.dataDir ? LiveEngine::defaultSessionConfig(EnginePaths::hlsRoot())
                               : headless       ? LiveSessionConfig::forDataDirectory(*request.dataDir)
                                                : dataDirSessionConfig(*request.dataDir, env);
    if (headless) {
        // Online access may run the tunnel with a data folder too: it is this program's usual way.
        config.onlineTunnelEnabled = true;
        engineFactoryFakeAccount(config, env);
    }
    // The voice director speaks the lanes: cloud, on-device and system voices.
    config.voiceDirector.emplace();
    config.voiceDirector->neuralEngine = EspeakNeuralVoice::factory();
    config.makeRecorder = ServiceFolderRecorder::factory();
    config.propresenter = standardProPresenterLinks();
    // Speaker by picture without the LLM service: the local stand-in answers after 300 ms.
    if (auto genders = env("KELVANELIVE_FAKE_VIDEO_SPRECHER"))
        config.videoSpeakerClient = makeVideoSpeakerDummy(*genders, 0.3);
    return config;
}

ResumeStorePtr makeResumeStore(const std::vector<std::string>& arguments)
{
    if (commandLineHas(arguments, "--demo") || commandLineHas(arguments, "--no-start")) return nullptr;
    auto folder = commandLineDataDir(arguments);
    return std::make_shared<ResumeStore>(folder ? *folder : AppPaths::supportDirectory());
}

ShellEngine makeEngine(const EngineRequest& request, boost::asio::any_io_executor executor, UserDefaultsPtr defaults,
                       const EnvironmentLookup& env)
{
    if (request.demo) {
        DemoEngineOptions options;
        options.arguments = request.arguments;
        options.defaults = std::move(defaults);
        options.findFaces = [](const std::string& jpeg, double minWidth) { return FaceWatcher::frame(jpeg, minWidth); };
        return {DemoEngine::create(std::move(executor), std::move(options)), true, nullptr};
    }

    if (request.dataDir) {
        const fs::path& dataDir = *request.dataDir;
        std::error_code ignored;
        // A folder made here holds passwords and tokens: only the user may enter it.
        if (!fs::exists(dataDir, ignored) && fs::create_directories(dataDir, ignored))
            fs::permissions(dataDir, fs::perms::owner_all, ignored);
        // The speech models the user adds (Whisper's ggml files among them) live in DIR/models.
        SpeechModels::setModelsFolder(dataDir / "models");
    }
    LiveSessionConfig config = liveSessionConfig(request, env);
    const fs::path hlsRoot = config.hlsRoot;
    // A prepared transcript read along with the input instead of a speech model (trying the
    // program by hand on a replayed file).
    if (auto transcript = env("KELVANELIVE_FAKE_TRANSCRIPT"); transcript && !transcript->empty())
        config.recognizer = std::make_shared<ScriptedRecognizer>(executor, fs::path(*transcript), 0.3, true);

    auto keychain = makeKeychainStore();
    ServiceKeys::install(std::make_shared<ServiceKeys>(ServiceKeys::processConfig(keychain)));
    ServiceKeys::shared().copyToKeychainIfMissing();

    auto session = LiveSession::create(std::move(executor), std::move(config));
    LiveEngineOptions options;
    options.makeDnsSd = makeAvahiDnsSd;
    auto engine =
        LiveEngine::create(session, EnginePaths::webRoot(), hlsRoot, Coupling::standard(keychain), std::move(options));
    // The account and online sending run in the Kanzelfunk edition only.
    if (Edition::isKanzelfunkEdition()) {
        const fs::path dir = request.dataDir ? *request.dataDir : AppPaths::supportDirectory();
        auto accountServices = AccountServices::create(session, AccountServices::programOptions(dir, keychain));
        engine->setAccountServices(accountServices);
        boost::asio::co_spawn(session->strand(), accountServices->start(), boost::asio::detached);
    }
    return {engine, false, engine};
}

ShellEngine makeEngine(const std::vector<std::string>& arguments, boost::asio::any_io_executor executor,
                       UserDefaultsPtr defaults, const EnvironmentLookup& env)
{
    return makeEngine(windowEngineRequest(arguments), std::move(executor), std::move(defaults), env);
}

} // namespace kelvane
