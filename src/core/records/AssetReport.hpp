#pragma once

#include <string>

namespace kelvane {

// What preparing a language's speech model found and did. Read by the live session and
// the dual recognizer.
struct AssetReport {
    // Locale identifier that was prepared, e.g. "de_DE".
    std::string locale;
    // Model status before and after preparation, in the speech layer's own words.
    std::string statusBefore;
    std::string statusAfter;
    // True only when this call installed the model.
    bool downloaded = false;
    // Wall-clock seconds the preparation took.
    double seconds = 0;

    // "Apple-Speech-Assets de_DE: vorher …, nachher …, Download nein (0.0 s)"; the prefix
    // stays as peers and the session's log readers know it.
    std::string description() const;

    bool operator==(const AssetReport&) const = default;
};

} // namespace kelvane
