#pragma once

// The director stand-in ("Attrappe (Regie)"): records every request and answers with the
// responder's plan, or with steps made from the fake look-ahead's rules over the state text's
// last two transcript lines; never a fade-out. Costs are those of a small model. No network.

#include <functional>
#include <optional>

#include "core/ablauf/Ablauf.hpp"
#include "core/cues/RegieClient.hpp"
#include "core/cues/RequestLog.hpp"
#include "fakes/FakeLookahead.hpp"

namespace kelvane {

class FakeRegie final : public RegieClient {
public:
    using Responder = std::function<RegiePlan(const RegieRequest&)>;

    FakeRegie(Ablauf ablauf, RegieRequestLogPtr log, std::optional<FakeLookahead> lookahead = std::nullopt,
              Responder responder = {});

    std::string name() const override { return "Attrappe (Regie)"; }
    bool isAvailable() const override { return true; }
    boost::asio::awaitable<RegiePlan> think(RegieRequest request) override;
    // The plan think() gives, without waiting.
    RegiePlan plan(const RegieRequest& request) const;

    Ablauf ablauf;
    RegieRequestLogPtr log;
    std::optional<FakeLookahead> lookahead;
    Responder responder;
};

} // namespace kelvane
