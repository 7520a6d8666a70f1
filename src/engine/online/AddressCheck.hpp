#pragma once

// Whether each address of the address list really reaches the server: the decision from what
// name resolution and the HTTP probe found, the short note per entry and the operator's hint
// for the configured public address. Pure functions; AddressChecker runs the probes.

#include <optional>
#include <string>
#include <vector>

#include "engine/online/AddressEntry.hpp"

namespace kelvane {

struct AddressStatus {
    enum class Case { otherIP, unknown, reachable, noDNS, noAnswer, noNetwork };
    Case value = Case::unknown;
    // For otherIP: the address the name resolved to and this machine's first address.
    std::string resolved;
    std::string own;

    static AddressStatus of(Case c) { return {c, {}, {}}; }
    static AddressStatus otherIP(std::string resolved, std::string own)
    {
        return {Case::otherIP, std::move(resolved), std::move(own)};
    }
    bool operator==(const AddressStatus& o) const
    {
        return value == o.value && (value != Case::otherIP || (resolved == o.resolved && own == o.own));
    }
};

struct AddressHint {
    enum class Severity { warning, error };
    Severity severity = Severity::warning;
    std::string text;
    // A guest link that works.
    std::optional<std::string> alternativeURL;
    bool operator==(const AddressHint&) const = default;
};

struct AddressCheck {
    // The probe result is none when no probe ran.
    static AddressStatus evaluate(AddressKind kind, const std::vector<std::string>& resolved,
                                  const std::vector<std::string>& own, std::optional<bool> httpOK);
    static std::string note(const AddressStatus& status);
    // For the domain entry; `alternative` is the guest link of the first reachable interface entry.
    static std::optional<AddressHint> hint(const std::optional<AddressEntry>& domain, const AddressStatus& status,
                                           const std::optional<std::string>& alternative);
    struct GuestAddress {
        std::string url;
        bool isIP = false;
        bool operator==(const GuestAddress&) const = default;
    };
    // The working alternative of the hint instead of `guests`, when there is one.
    static GuestAddress macAddress(const std::string& guests, const std::optional<AddressHint>& hint);
};

} // namespace kelvane
