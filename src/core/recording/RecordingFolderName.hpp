#pragma once

// The name of a session's recording folder: its start minute in local time,
// "yyyy-MM-dd_HHmm", and "-2", "-3", … when that minute is taken already.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::recordingfolder {

std::string name(double startedAt);

// Which counters after the minute a reader accepts: the recorder's own (2 and up, what it
// writes) or any decimal number (what a listing still shows).
enum class Counter { fromTwo, any };

// The start the name stands for; nothing when it is no recording folder's name.
std::optional<double> date(std::string_view name, Counter counter = Counter::fromTwo);

} // namespace kelvane::recordingfolder
