// Reads the command line once and hands it over: the help and the version answer without a
// display, the window opens unless --headless is given (app/shell/DesktopApp) and is refused
// with exit status 2 without a display (app/shell/ProgramStart); --headless runs without one
// (app/shell/HeadlessApp), its options checked first. Both keep the standard output for JSON
// lines (app/shell/JSONLineOutput). Both build their engine through
// app/shell/EngineFactory. The soft descriptor limit is raised to the hard one first.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppLanguage.hpp"
#include "app/shell/CommandLine.hpp"
#include "app/shell/DataFolderLock.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/HeadlessApp.hpp"
#include "app/shell/JSONLineOutput.hpp"
#include "app/shell/ProgramStart.hpp"
#include "app/shell/RunningWindow.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/JSON.hpp"
#include "platform/system/DescriptorLimit.hpp"

namespace {

// The demonstration engine keeps no stores in the folder: only the real one takes it.
std::optional<kelvane::DataFolderLock::Taken> lockDataFolder(const kelvane::EngineRequest& request)
{
    using namespace kelvane;
    if (request.demo) return std::nullopt;
    return DataFolderLock::take(request.dataDir.value_or(AppPaths::supportDirectory()));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace kelvane;
    // Before anything opens a descriptor: each phone and peer needs one.
    (void)raiseDescriptorLimit();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (programStart(args)) {
    case ProgramStart::help: std::cout << programHelpText(bestLocalization(systemLanguageOrder())); return 0;
    case ProgramStart::version: std::cout << programVersionText() << "\n"; return 0;
    case ProgramStart::noDisplay: std::cerr << programNoDisplayLine() << "\n"; return 2;
    case ProgramStart::desktop: {
        // The window's standard output keeps the headless promise too: JSON lines only (it
        // writes none), while the libraries' and the log's lines go to the standard error.
        (void)JSONLineOutput::claimStandardOutput();
        const auto request = windowEngineRequest(args);
        const auto folder = lockDataFolder(request);
        // Started again from the launcher: the running window comes forward, and a dialog says so.
        if (folder && folder->refusal)
            return RunningWindow::refuse(argc, argv, request.dataDir.value_or(AppPaths::supportDirectory()),
                                         *folder->refusal);
        return runDesktop(argc, argv, args);
    }
    case ProgramStart::headless: break;
    }
    CommandLine line;
    try {
        line = parseCommandLine(args);
    } catch (const CommandLineError& e) {
        std::cerr << "kelvane-live: " << e.what() << "\n" << commandLineUsage() << "\n";
        return 2;
    }
    const auto folder = lockDataFolder(headlessEngineRequest(line));
    if (folder && folder->refusal) {
        std::cerr << *folder->refusal << "\n";
        return 1;
    }
    return runHeadless(argc, argv, line);
}
