#pragma once

// The desktop application's run: engine, model, main window, log window, tray menu and menus,
// until it quits.

#include <string>
#include <vector>

namespace kelvane {

int runDesktop(int argc, char** argv, const std::vector<std::string>& arguments);

// The shell's QML types (import Kelvane 1.0): LogFilterModel.
void registerShellQmlTypes();

} // namespace kelvane
