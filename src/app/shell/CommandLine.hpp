#pragma once

// The headless program's command line, read once in main and handed to the headless run and
// the engine factory. It is strict, unlike the window's lookups: an unknown option, a missing
// value or a number that is none ends the program with the usage before anything is built.
// The window's options are accepted and left alone.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvane {

struct CommandLine {
    // Everything after the program's name, as given: the demo engine and the model read more.
    std::vector<std::string> arguments;
    // The first --data-dir, as written (not empty).
    std::optional<std::string> dataDir;
    // The first --port, 0 to 65535.
    std::optional<int> port;
    bool noStart = false;
    bool demo = false;
};

// The German message of a command line the program refuses.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// The one line showing the call, for the standard error after a CommandLineError.
std::string commandLineUsage();

} // namespace kelvane
