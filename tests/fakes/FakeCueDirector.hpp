#pragma once

// The director stand-in ("Attrappe (Regie)"): records every request and answers with the
// responder's plan, or with steps made from the fake look-ahead's rules over the state text's
// last two transcript lines; never a fade-out. Costs are those of a small model. No network.

#include <functional>
#include <optional>

#include "core/cues/CueDirectorClient.hpp"
#include "core/cues/RequestLog.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "fakes/FakeLookahead.hpp"

namespace kelvane {

class FakeCueDirector final : public CueDirectorClient {
public:
    using Responder = std::function<CueDirectorPlan(const CueDirectorRequest&)>;

    FakeCueDirector(RunningOrder runningOrder, CueDirectorRequestLogPtr log,
                    std::optional<FakeLookahead> lookahead = std::nullopt, Responder responder = {});

    std::string name() const override { return "Attrappe (Regie)"; }
    bool isAvailable() const override { return true; }
    boost::asio::awaitable<CueDirectorPlan> think(CueDirectorRequest request) override;
    // The plan think() gives, without waiting.
    CueDirectorPlan plan(const CueDirectorRequest& request) const;

    RunningOrder runningOrder;
    CueDirectorRequestLogPtr log;
    std::optional<FakeLookahead> lookahead;
    Responder responder;
};

} // namespace kelvane
