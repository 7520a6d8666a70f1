#pragma once

#include <optional>
#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

// Outcome of a ProPresenter connection test; failures are reported inside, never thrown.
struct ProPresenterTestResult {
    bool ok = false;
    std::optional<std::string> name;
    std::optional<std::string> hostDescription;
    std::optional<std::string> apiVersion;
    std::optional<std::string> error;

    bool operator==(const ProPresenterTestResult&) const = default;
};

void to_json(JSON& j, const ProPresenterTestResult& v);
// "ok" is required, the others may be absent.
void from_json(const JSON& j, ProPresenterTestResult& v);

} // namespace kelvane
