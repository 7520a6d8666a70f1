#pragma once

// The online sending of the Kanzelfunk edition as the desktop's online-sending card drives it:
// the card's state and every control of it. The defaults answer as an engine that cannot send
// online (the church edition, the demonstration): no state, and nothing happens.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/platform_client/PlattformAnsicht.hpp"

namespace kelvane {

class OnlineEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~OnlineEngine() = default;

    // Absent: this engine cannot send online.
    virtual Task<std::optional<PlattformAnsicht>> onlineAnsicht();
    virtual Task<void> onlineWegSetzen(PlattformWeg weg);
    virtual Task<void> onlineAutostartSetzen(bool an);
    virtual Task<void> onlineStarten();
    virtual Task<void> onlineStoppen();
    virtual Task<void> onlineVerlaengern(int minuten);
    virtual Task<void> onlineTorSetzen(TorModus modus);
    virtual Task<void> onlineTempoSetzen(TempoRegler tempo);
    virtual Task<void> onlineSprecherWaehlen(std::string id);
    // "Läuft weiter": the watchdog's warning goes; nothing is sent.
    virtual Task<void> onlineWaechterVerwerfen();
    // Loads the account's speaker cards again (nothing without a token).
    virtual Task<void> onlineSprecherNeuLaden();
};

using OnlineEnginePtr = std::shared_ptr<OnlineEngine>;

} // namespace kelvane
