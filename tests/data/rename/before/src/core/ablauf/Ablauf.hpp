#pragma once
#include "core/ablauf/AblaufArt.hpp"

// Ablauf holds the running order ("Ablauf" is what the window shows); karte is its card.
// Served at /api/karte/live, kept in karte.json, chosen with --karte.
struct Ablauf {
    int stand = 0;
    int state = 0;
    int karte = 0;
    AblaufArt art = AblaufArt::lied;
    const char* key = "karte";
    const char* raw = R"(Ablauf karte)";
    char quote = '"';
    long big = 1'000;
};

#define KELVANE_NAME_OF(x) #x
inline const char* zeileName() { return KELVANE_NAME_OF(zeile); }
inline int zeile = 0;
inline int neu = 0;
