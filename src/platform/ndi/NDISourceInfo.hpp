#pragma once

#include <optional>
#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

// An NDI source on the network, as the input page and the web admin list it.
struct NDISourceInfo {
    // As the network announces it: machine and stream, "MISCHER (Programm)".
    std::string name;
    // The address the library reports; absent when it gives none.
    std::optional<std::string> url;

    const std::string& id() const { return name; }
    bool operator==(const NDISourceInfo&) const = default;
};

void to_json(JSON& j, const NDISourceInfo& v);
void from_json(const JSON& j, NDISourceInfo& v);

} // namespace kelvane
