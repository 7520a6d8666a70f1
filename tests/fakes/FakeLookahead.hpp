#pragma once

// The look-ahead stand-in ("Attrappe"): answers from fixed rules over the transcript and the
// running order (a reference said, a reading signal with the verse's words, a handover with a
// name, an announcement's title word), or from a responder given at creation. No network.
// Its rules also feed the director stand-in (FakeCueDirector).

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cues/LookaheadClient.hpp"
#include "core/cues/RequestLog.hpp"
#include "core/running_order/RunningOrder.hpp"

namespace kelvane {

class FakeLookahead final : public LookaheadClient {
public:
    using VerseText = std::function<std::optional<std::string>(const BibleReference&)>;
    using Responder = std::function<LookaheadAnswer(const LookaheadRequest&)>;

    // Folded phrases (lower case, umlauts reduced).
    static constexpr std::array<std::string_view, 23> verseSignals{"wir lesen",
                                                                   "lesen wir",
                                                                   "lese euch",
                                                                   "lese dir",
                                                                   "vorlesen",
                                                                   "vorgelesen",
                                                                   "da steht",
                                                                   "steht geschrieben",
                                                                   "es heisst",
                                                                   "heisst es",
                                                                   "die bibel sagt",
                                                                   "bibel sagt",
                                                                   "jesus sagt",
                                                                   "jesus sprach",
                                                                   "jesus erzahlt",
                                                                   "jesus spricht",
                                                                   "paulus schreibt",
                                                                   "gott sprach",
                                                                   "gott sagt",
                                                                   "gleichnis",
                                                                   "lass uns das mal lesen",
                                                                   "lass uns kurz lesen",
                                                                   "schlagt auf"};
    static constexpr std::array<std::string_view, 15> speakerSignals{
        "gebe ab",          "ubergebe",      "uberleiten",    "begrusst mit mir", "begrusst",
        "applaus fur",      "zu gast",       "erzahl mal",    "erzahl doch",      "erzahle mal",
        "bitte nach vorne", "auf die buhne", "mein name ist", "ich bin der",      "ich bin die"};

    FakeLookahead(RunningOrder runningOrder, VerseText verseText, LookaheadRequestLogPtr log, Responder responder = {});

    std::string name() const override { return "Attrappe"; }
    bool isAvailable() const override { return true; }
    // Logs the request first, waits `delay` (cancelling the wait ends the call with the
    // cancellation error), then answers with the cost of a small model.
    boost::asio::awaitable<LookaheadAnswer> ask(LookaheadRequest request) override;
    // The rule-based answer; no usage, cost, latency or text.
    LookaheadAnswer rules(const LookaheadRequest& request) const;

    RunningOrder runningOrder;
    VerseText verseText;
    std::chrono::milliseconds delay{0};
    LookaheadRequestLogPtr log;
    Responder responder;
};

} // namespace kelvane
