#pragma once
#include "core/running_order/RunningOrderKind.hpp"

// RunningOrder holds the running order ("Ablauf" is what the window shows); card is its card.
// Served at /api/karte/live, kept in karte.json, chosen with --karte.
struct RunningOrder {
    int stand = 0;
    int state = 0;
    int card = 0;
    RunningOrderKind art = RunningOrderKind::song;
    const char* key = "karte";
    const char* raw = R"(Ablauf karte)";
    char quote = '"';
    long big = 1'000;
};

#define KELVANE_NAME_OF(x) #x
inline const char* rowName() { return KELVANE_NAME_OF(zeile); }
inline int zeile = 0;
inline int neu = 0;
