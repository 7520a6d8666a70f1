#include "core/recording/RecordingFolderName.hpp"

#include "core/util/ISOTime.hpp"

namespace kelvane::recordingfolder {

namespace {

constexpr std::size_t minuteLength = 15;

bool counterAccepted(std::string_view rest, Counter counter)
{
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '-') return false;
    const std::string_view digits = rest.substr(1);
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    if (counter == Counter::any) return true;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return false;
    const std::string_view significant = digits.substr(first);
    // More than nine digits is certainly above 1.
    return significant.size() > 1 || significant[0] > '1';
}

} // namespace

std::string name(double startedAt) { return isotime::formatLocalMinute(startedAt); }

std::optional<double> date(std::string_view name, Counter counter)
{
    if (name.size() < minuteLength || !counterAccepted(name.substr(minuteLength), counter)) return std::nullopt;
    return isotime::parseLocalMinute(name.substr(0, minuteLength));
}

} // namespace kelvane::recordingfolder
