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

// A change-history title in the interface language: the known German forms are recognised,
// their fixed words and area names looked up, item names and values (inside ‚…‘) kept.
std::string historyTitleLocalised(const std::string& title);
// An undo or redo title or notice: for "… rückgängig gemacht" and "… wiederholt" the title is
// reworded first and then set into the notice's pattern; anything else as a title.
std::string historyHintLocalised(const std::string& hint);
// A number in the current locale with exactly `digits` fraction digits, no grouping; with
// `alwaysSign` a plus sign also for zero and positive values.
std::string numberText(double value, int digits, bool alwaysSign);

} // namespace kelvane
