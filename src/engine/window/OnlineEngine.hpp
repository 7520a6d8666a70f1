#pragma once

// The online sending of the Kanzelfunk edition as the desktop's online-sending card drives it:
// the card's state and every control of it. The defaults answer as an engine that cannot send
// online (the church edition, the demonstration): no state, and nothing happens.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/platform_client/PlatformView.hpp"

namespace kelvane {

class OnlineEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~OnlineEngine() = default;

    // Absent: this engine cannot send online.
    virtual Task<std::optional<PlatformView>> onlineView();
    virtual Task<void> onlinePathSet(PlatformPath path);
    virtual Task<void> onlineAutostartSet(bool an);
    virtual Task<void> onlineStart();
    virtual Task<void> onlineStop();
    virtual Task<void> onlineExtend(int minutes);
    virtual Task<void> onlineGateSet(GateMode mode);
    virtual Task<void> onlineTempoSet(TempoSetting tempo);
    virtual Task<void> onlineSpeakerChoose(std::string id);
    // "Läuft weiter": the watchdog's warning goes; nothing is sent.
    virtual Task<void> onlineGuardDiscard();
    // Loads the account's speaker cards again (nothing without a token).
    virtual Task<void> onlineSpeakersReload();
};

using OnlineEnginePtr = std::shared_ptr<OnlineEngine>;

} // namespace kelvane
