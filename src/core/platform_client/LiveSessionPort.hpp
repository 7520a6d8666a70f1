#pragma once

// What the account and online-sending parts use of the running session: its languages, its
// glossary, the input audio, the audio-interface outputs fed from the platform, and the start
// of the local service. The engine hands one in; a demonstration has none, and the parts then
// leave the session alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

class LiveSessionPort {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // Called from the session's audio threads with every input chunk.
    using InputTap = std::function<void(std::span<const std::int16_t> samples, double rate)>;

    struct Languages {
        std::string source;
        // The offered languages other than the sermon language, in table order.
        std::vector<std::string> targets;
    };

    virtual ~LiveSessionPort() = default;

    virtual Task<Languages> languages() = 0;
    virtual Task<std::vector<GlossaryEntry>> glossary() = 0;
    virtual Task<void> setGlossary(std::vector<GlossaryEntry> entries) = 0;
    // An empty function removes the tap.
    virtual Task<void> setInputTap(InputTap tap) = 0;
    virtual Task<void> setInputMeterHold(std::string holder, bool on, bool mayAskPermission) = 0;
    virtual Task<void> setOnlineOutput(bool on) = 0;
    virtual Task<std::vector<std::string>> onlineOutputLanguages() = 0;
    virtual Task<void> onlineAudio(std::string code, std::vector<float> samples, double rate) = 0;
    // The local service, as the technician's start does when the send path is local.
    virtual Task<void> localStart() = 0;
    virtual Task<bool> localRunning() = 0;
};

using LiveSessionPortPtr = std::shared_ptr<LiveSessionPort>;

} // namespace kelvane
