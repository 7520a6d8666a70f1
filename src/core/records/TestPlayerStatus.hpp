#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of the test-file player.
struct TestPlayerStatus {
    std::optional<std::string> id;
    std::string name;
    // Seconds played, in tenths.
    double position = 0;
    // Absent when the file's length is unavailable.
    std::optional<double> duration;
    bool video = false;
    bool ended = false;

    bool operator==(const TestPlayerStatus&) const = default;
};

void to_json(JSON& j, const TestPlayerStatus& v);
void from_json(const JSON& j, TestPlayerStatus& v);

} // namespace kelvane
