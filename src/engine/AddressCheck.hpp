#pragma once

// What the address check found out about the addresses the window shows, and the address
// this computer itself opens the pages under.

#include <optional>
#include <string>
#include <utility>

namespace kelvane {

struct AddressHint {
    // An address that reaches the server where the shown one does not (a numeric one when the
    // name does not resolve); absent or empty when there is none.
    std::optional<std::string> alternativeURL;
    bool operator==(const AddressHint&) const = default;
};

namespace AddressCheck {
// The address to open here: the hint's alternative when it has one that differs from the
// guest address (second: true, it is a numeric address), else the guest address.
inline std::pair<std::string, bool> macAdresse(const std::string& gaeste, const std::optional<AddressHint>& hint)
{
    if (hint && hint->alternativeURL && !hint->alternativeURL->empty() && *hint->alternativeURL != gaeste)
        return {*hint->alternativeURL, true};
    return {gaeste, false};
}
} // namespace AddressCheck

} // namespace kelvane
