#pragma once

// The account's state as the pages, the login view, the sender-conflict bar and the API show
// it: a copy taken on the account model's strand.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform_client/KontoStimme.hpp"
#include "core/platform_client/SenderMeldung.hpp"

namespace kelvane {

enum class KontoZustand { pruefe, abgemeldet, angemeldet };

struct KontoStand {
    KontoZustand zustand = KontoZustand::pruefe;
    std::vector<KontoStimme> stimmen;
    std::optional<std::string> stimmeFehler;
    std::optional<std::int64_t> glossarAnzahl;
    bool arbeitet = false;
    std::optional<std::string> browserURL;
    std::optional<std::string> meldung;
    std::optional<SenderMeldung> senderHinweis;
    std::optional<std::int64_t> glossarStandardAnzahl;
    // The last exchange with the platform did not get through (no network, the platform down):
    // the access is kept, but nothing of the account can be had now.
    bool unerreichbar = false;
    bool operator==(const KontoStand&) const = default;
};

} // namespace kelvane
