#pragma once

// What one API event stream remembers between events, and how each server event becomes
// the messages it sends: none, one or two JSON texts with a "type". Status and slide
// messages go out only when what a client can see of them changed. One state belongs to
// one stream; whoever shares it between tasks locks around each call.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/util/JSON.hpp"
#include "server/ServerEvent.hpp"
#include "server/format/LangFilter.hpp"

namespace kelvane {

struct APIStreamState {
    // More stored timing objects than this prune the older ones.
    static constexpr std::size_t timesLimit = 400;
    static constexpr std::int64_t timesKept = 300;

    LangFilter langs = LangFilter::none();
    bool partials = true;
    std::optional<double> sessionStart;
    std::int64_t latestSeq = 0;
    std::map<std::int64_t, JSON> times;
    std::string lastStatusKey;
    std::string lastSlideKey;

    // The texts to send for `event` at wall-clock `now`; updates the state. Never throws
    // except for lack of memory.
    std::vector<std::string> messages(const ServerEvent& event, double now);
    // The status object sent by other means (the hello) counts as sent.
    void markSent(const JSON& status);

    // The status object without what changes all the time (uptime, now, session start,
    // title, ProPresenter, the languages' latencies), as canonical text; "{}" when it holds
    // a number that is not finite.
    static std::string statusKey(const JSON& status);
    // The ProPresenter object without "connected"; empty for a value that is no object.
    static std::string slideKey(const JSON& propresenter);

private:
    std::vector<std::string> pipelineMessages(const PipelineEvent& event, double now);
    std::vector<std::string> statusMessages(const SessionInfo& info, double now);
};

} // namespace kelvane
