#pragma once

// The program without a window (--headless). Live: the engine from the engine factory, the web
// server on the settings' port (or --port N), so phones open the visitor page, then a service
// with the input and recognizer the settings choose. Every log line and pipeline event goes to
// the standard output as one JSON line, and nothing else does: whatever else prints (libraries,
// warnings) goes to the standard error. On SIGINT or SIGTERM the engine stops the service, the
// show-control adapters and the server, in this order. --no-start starts neither. With --demo
// the window's model runs on the demonstration engine instead: no network service, audio device
// or outside service is touched, and its log lines and events are printed the same way until
// SIGINT or SIGTERM, which quit through the model.

#include "app/shell/CommandLine.hpp"

namespace kelvane {

// Runs until a signal ends it; the process's exit status.
int runHeadless(int argc, char** argv, const CommandLine& line);

} // namespace kelvane
