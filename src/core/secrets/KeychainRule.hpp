#pragma once

#include <string>

namespace kelvane {

// Which keychain items this run may use. The environment is read at each call.
struct KeychainRule {
    KeychainRule() = delete;

    // Service keys live in the keychain only in the church edition and only without
    // KELVANELIVE_NO_KEYCHAIN.
    static bool kelvaneAllowed();
    static bool kelvaneEntriesAllowed(bool kanzelfunk, bool withoutKeychain);
    // Keychain service of the coupling password shared with the sibling applications.
    static std::string couplingService();
    static std::string couplingServiceFor(bool kanzelfunk);
    // The coupling password may live in the keychain unless KELVANELIVE_NO_KEYCHAIN is set.
    static bool couplingAllowed();

    // Whether KELVANELIVE_NO_KEYCHAIN is present (any value, also empty).
    static bool withoutKeychain();
};

} // namespace kelvane
