#pragma once

#include <string>

namespace kelvane {

// Which keychain items this run may use. The environment is read at each call.
struct SchluesselbundRegel {
    SchluesselbundRegel() = delete;

    // Service keys live in the keychain only in the church edition and only without
    // KELVANELIVE_NO_KEYCHAIN.
    static bool kelvaneErlaubt();
    static bool kelvaneEintraegeErlaubt(bool kanzelfunk, bool ohneSchluesselbund);
    // Keychain service of the coupling password shared with the sibling applications.
    static std::string kopplungsDienst();
    static std::string kopplungsDienstFuer(bool kanzelfunk);
    // The coupling password may live in the keychain unless KELVANELIVE_NO_KEYCHAIN is set.
    static bool kopplungErlaubt();

    // Whether KELVANELIVE_NO_KEYCHAIN is present (any value, also empty).
    static bool ohneSchluesselbund();
};

} // namespace kelvane
