#pragma once

// What the application shell offers the models: the command line and the software update's
// relaunch flag, and the wording of the change-history notices in the interface language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The argument after the first `flag`; none when the flag is missing or the last argument.
std::optional<std::string> commandLineValue(const std::vector<std::string>& arguments, std::string_view flag);
bool commandLineHas(const std::vector<std::string>& arguments, std::string_view flag);

namespace UpdaterRelaunch {
// Set by the software update just before it relaunches the application; read once at quit.
// Any thread.
void set(bool relaunching);
bool requested();
} // namespace UpdaterRelaunch

// An undo or redo notice in the interface language: for "… rückgängig gemacht" and
// "… wiederholt" the title is translated first, then the pattern; other notices whole.
std::string verlaufHinweisLokalisiert(const std::string& hinweis);

} // namespace kelvane
