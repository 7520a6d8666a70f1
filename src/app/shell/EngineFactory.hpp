#pragma once

// The one place the engine is built, for the window and for --headless: the demonstration
// engine with --demo (nothing else is read then), else the live engine over a session in the
// --data-dir folder or in the default folders; and the window's resume file beside it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/UserDefaults.hpp"
#include "app/shell/CommandLine.hpp"
#include "engine/session/LiveSessionConfig.hpp"
#include "engine/session/Resume.hpp"
#include "engine/window/AppEngine.hpp"

namespace kelvane {

class LiveEngine;

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process environment.
std::optional<std::string> processEnvironment(const std::string& name);

// The value after --port as a whole decimal number (an optional sign, digits, nothing else, no
// overflow); none when absent, the last argument or not such a number.
std::optional<std::int64_t> commandLinePort(const std::vector<std::string>& arguments);
// The --data-dir folder with a leading tilde expanded, absolute; none without the option.
std::optional<std::filesystem::path> commandLineDataDir(const std::vector<std::string>& arguments);
// KELVANELIVE_HINTERGRUND is set, whatever its value: windows open without raising.
bool isBackgroundLaunch(const EnvironmentLookup& env = processEnvironment);

// The session configuration of a --data-dir folder: its stores in the folder, HLS below hls,
// the recordings below recordings unless the settings name another folder (the recording
// switch decides as without the folder), no slide-context file; KELVANELIVE_BUNDLED_SPEAKERS
// ("1" only) and KELVANELIVE_FAKE_ELEVEN_ACCOUNT (any value, also empty) read here.
LiveSessionConfig dataDirSessionConfig(const std::filesystem::path& dataDir, const EnvironmentLookup& env);

// Who runs the engine. Without a data folder both get the default folders. With one, the
// window gets dataDirSessionConfig; the headless program lets online access run the tunnel
// (its usual way online), keeps the folder's slide-context file and ignores
// KELVANELIVE_BUNDLED_SPEAKERS. Headless, KELVANELIVE_FAKE_ELEVEN_ACCOUNT counts without a
// data folder too.
enum class EngineHost { window, headless };

// What the engine is built from, the command line read once.
struct EngineRequest {
    // As given: the demo engine reads its own options from them.
    std::vector<std::string> arguments;
    // Absolute, the tilde expanded.
    std::optional<std::filesystem::path> dataDir;
    bool demo = false;
    EngineHost host = EngineHost::window;
};

// The window's request: --demo anywhere, the folder of commandLineDataDir.
EngineRequest windowEngineRequest(const std::vector<std::string>& arguments);
// The headless program's request from its parsed command line.
EngineRequest headlessEngineRequest(const CommandLine& line);

// The live session's configuration for `request` (its demo flag aside): the folders, the voice
// director with the on-device voice and the session-folder recorder.
LiveSessionConfig liveSessionConfig(const EngineRequest& request, const EnvironmentLookup& env);

// None with --demo or --no-start; else resume-session.json in the --data-dir folder or in the
// program's support folder.
ResumeStorePtr makeResumeStore(const std::vector<std::string>& arguments);

struct ShellEngine {
    AppEnginePtr engine;
    bool demo = false;
    // The same engine where it is the live one, for the headless run's server and session.
    std::shared_ptr<LiveEngine> live;
};

// Builds the engine on `executor`. With a data folder the folder is created first (a failure
// is left to the stores to report) and holds the speech models; the process's credentials are
// installed from the keychain. `defaults` is the demo's store of its port and address.
ShellEngine makeEngine(const EngineRequest& request, boost::asio::any_io_executor executor, UserDefaultsPtr defaults,
                       const EnvironmentLookup& env = processEnvironment);
// The window's engine: makeEngine(windowEngineRequest(arguments), …).
ShellEngine makeEngine(const std::vector<std::string>& arguments, boost::asio::any_io_executor executor,
                       UserDefaultsPtr defaults, const EnvironmentLookup& env = processEnvironment);

} // namespace kelvane
