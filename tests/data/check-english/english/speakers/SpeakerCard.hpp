#pragma once
// A fixture for scripts/check-english: English names pass, whatever language the texts are in.
#include <string>

namespace kelvane {

extern int cardCount;

// The speaker on the card ("Sprecher wählen" is what the operator reads).
struct SpeakerCard {
    std::string name;
    int state = 0;
    bool isKanzelfunk = false;
    const char* label = "Sprecher wählen";
    const char* key = "stand";
    const char* raw = R"(stand karte)";
    char apostrophe = '\'';
    long big = 1'000'000;
};

} // namespace kelvane
