#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/SpeechModelDownload.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The on-device translator as the technician sees it: what is installed, what the download
// would bring, and why it does not translate when it does not.
struct OnDeviceTranslatorStatus {
    // The translator's name, "Apple (offline)".
    std::string name;
    // Installed models by their hub names.
    std::vector<std::string> installed;
    // The hub model offered for download; empty when none is.
    std::string chosen;
    // The last failure to load or run a model (German); absent while it works.
    std::optional<std::string> problem;
    // The download asked for from the window or the admin page; an empty name before any.
    SpeechModelDownload download;

    bool operator==(const OnDeviceTranslatorStatus&) const = default;
};

void to_json(JSON& j, const OnDeviceTranslatorStatus& v);
void from_json(const JSON& j, OnDeviceTranslatorStatus& v);

} // namespace kelvane
