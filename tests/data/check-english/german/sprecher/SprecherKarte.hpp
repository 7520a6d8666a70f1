#pragma once
// A fixture for scripts/check-english: German names fail, German texts and comments do not.
#include <string>

namespace kelvane {

// Der Sprecher auf der Karte ("Sprecher wählen" is what the operator reads).
struct SprecherKarte {
    std::string name;
    int stand = 0;
    bool istKanzelfunk = false;
    const char* label = "Sprecher wählen";
    const char* raw = R"(stand karte)";
};

inline int standOf(const SprecherKarte& karte) { return karte.stand; }

} // namespace kelvane
