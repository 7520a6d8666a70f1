#pragma once

// Which engine drives the desktop application, decided from the command line: the
// demonstration engine with --demo (nothing else is read then), else the live engine over a
// session in the --data-dir folder or in the default folders; and the resume file beside it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/UserDefaults.hpp"
#include "engine/AppEngine.hpp"
#include "engine/LiveSessionConfig.hpp"
#include "engine/Resume.hpp"

namespace kelvane {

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

// None with --demo or --no-start; else resume-session.json in the --data-dir folder or in the
// program's support folder.
ResumeStorePtr makeResumeStore(const std::vector<std::string>& arguments);

struct ShellEngine {
    AppEnginePtr engine;
    bool demo = false;
};

// Builds the engine on `executor`. With --data-dir the folder is created first (a failure is
// left to the stores to report). `defaults` is the demo's store of its port and address.
ShellEngine makeEngine(const std::vector<std::string>& arguments, boost::asio::any_io_executor executor,
                       UserDefaultsPtr defaults, const EnvironmentLookup& env = processEnvironment);

} // namespace kelvane
