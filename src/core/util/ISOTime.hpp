#pragma once

// Dates as text: ISO 8601 in UTC with whole seconds ("2026-12-14T08:30:00Z"), and the local
// minute ("2026-12-14_0930") that names recording folders. g++ 12 has no std::chrono::parse, so
// both directions are ours, and the readers are strict: exactly the digits and separators of
// the form, every field in its range, nothing after it.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::isotime {

// Seconds since 1970 (UTC), the fraction cut off towards the past.
std::string format(double unixSeconds);

// "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM" / "-HH:MM"; no fraction.
std::optional<double> parse(std::string_view text);

// "yyyy-MM-dd_HHmm" of the instant in the machine's time zone.
std::string formatLocalMinute(double unixSeconds);

// The instant of a local "yyyy-MM-dd_HHmm" (exactly 15 characters).
std::optional<double> parseLocalMinute(std::string_view text);

} // namespace kelvane::isotime
