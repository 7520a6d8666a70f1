#pragma once

#include <string>
#include <vector>

#include "core/records/InterfaceChannels.hpp"
#include "core/records/InterfaceLine.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Output of voices and of the untranslated sound to the channels of one audio device.
// Stored inside the application settings under "interfaceOutput".
struct InterfaceOutputSettings {
    bool enabled = false;
    // Language of the main line ("original" allowed).
    std::string language = "en";
    // Empty: no device chosen.
    std::string deviceUID;
    // As last seen, shown while the device is absent.
    std::string deviceName;
    InterfaceChannels channels = InterfaceChannels::stereo;
    double gainDb = 0;
    std::vector<InterfaceLine> extras;
    // Room-speaker devices the operator accepted for output despite the feedback risk.
    std::vector<std::string> confirmedRoomDevices;

    static constexpr double gainMinDb = InterfaceLine::gainMinDb;
    static constexpr double gainMaxDb = InterfaceLine::gainMaxDb;

    double gainLinear() const;

    // Main line first, then the extras whose language has not appeared yet. Consumers that
    // open or report lines use this, never `extras` directly.
    std::vector<InterfaceLine> lines() const;
    bool hasOriginal() const;

    // Validated partial update from the web admin. Fields already taken stay changed when a
    // later key is rejected, so callers apply it to a copy and drop the copy on false.
    bool apply(const JSON& change);

    bool operator==(const InterfaceOutputSettings&) const = default;
};

void to_json(JSON& j, const InterfaceOutputSettings& s);
// Fails only for a value that is no object; every key falls back to its default.
void from_json(const JSON& j, InterfaceOutputSettings& s);

} // namespace kelvane
