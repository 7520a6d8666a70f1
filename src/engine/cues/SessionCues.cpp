/*
 * Feeds transcript, voice, sound and the allowed flag into one cue coordinator and answers
 * questions about pause, recent cues and look-ahead status. setup() has to run before the inputs
 * or applySettings() have any effect; pause, log and status work without it. What the coordinator
 * reports travels back as a separate step on the strand. Pause store, clients and token counts are
 * made on demand and kept in state_, which has no lock, so whatever touches them must run on the
 * strand.
 */
#include "engine/cues/SessionCues.hpp"

#include <chrono>
#include <exception>

#include <boost/asio/post.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/cues/ClaudeCueDirector.hpp"
#include "core/cues/ClaudeExchange.hpp"
#include "core/cues/ClaudeLookahead.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/cues/CueDirectorCost.hpp"
#include "core/cues/CueDirectorPrompt.hpp"
#include "core/cues/CueLog.hpp"
#include "core/cues/LookaheadCost.hpp"
#include "core/cues/LookaheadPrompt.hpp"
#include "core/records/LookaheadStatus.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/Sentence.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/SoundGateWindow.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/translation/TranslatorChain.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The settings a client is made from: another value of the rest needs no new client.
bool lookaheadClientsDiffer(const LookaheadSettings& a, const LookaheadSettings& b)
{
    // A setting that goes into a client's constructor must be compared here, or the old client
    // keeps serving after that setting changes. Switching "enabled" alone, for example, keeps both
    // clients.
    return a.model != b.model || a.cueDirectorModel != b.cueDirectorModel ||
           a.cueDirectorEffort != b.cueDirectorEffort || a.cueDirectorReasoningText != b.cueDirectorReasoningText;
}

// The opening words of a passage in the German Bible, for the prompts and the read-along.
RunningOrder::VerseStart cuesVerseStart(std::shared_ptr<BibleStore> bibles)
{
    // The store is captured by shared pointer, so the returned function may outlive its maker.
    // Without a store, or without German text for the reference, it gives no opening words; for a
    // passage of several verses it gives the first one only.
    return [bibles](const BibleReference& reference) -> std::optional<std::string> {
        if (!bibles) return std::nullopt;
        auto verses = bibles->verses(reference, "de");
        if (verses.empty()) return std::nullopt;
        return verses.front().text;
    };
}

// Called once per Claude client made, so the look-ahead and the director each get an HTTPClient
// object of their own.
HTTPClient lookaheadHTTPClient()
{
    // The look-ahead asks every few seconds: one TLS handshake for many requests.
    HTTPClientOptions options;
    options.keepAlive = true;
    return HTTPClient(options);
}

const char* cuesOnOff(bool on) { return on ? "an" : "aus"; }

} // namespace

SessionCues::SessionCues(Host& host, Setup setup) : host_(host), setup_(std::move(setup))
{
    // Made here and not in setup(), because feed(), recent() and status() dereference the log
    // unchecked and may be asked before the first prepare.
    state_.cueLog = std::make_shared<CueLog>();
}

void SessionCues::setup()
{
    // A second call changes nothing; later settings reach the coordinator through applySettings().
    if (state_.cues) return;
    const LookaheadSettings current = host_.settings().lookahead.clamped();
    // state_ owns the coordinator and the coordinator holds these callbacks, so a strong pointer
    // in them would be a cycle that keeps both alive. The weak pointer works only while this
    // object is owned by a shared_ptr.
    std::weak_ptr<SessionCues> weak = weak_from_this();
    auto strand = setup_.strand;
    CueCoordinator::Callbacks callbacks;
    // Both hop to the session in a step of their own: the coordinator is in the middle of its
    // work when it calls them.
    callbacks.onCue = [weak, strand](const Cue& cue) {
        // The cue is captured by value: the coordinator's reference need not be valid any more
        // when the posted step runs. If the session's cues are gone by then, the cue is dropped.
        asio::post(strand, [weak, cue] {
            if (auto self = weak.lock()) self->host_.publishCue(cue);
        });
    };
    callbacks.onLog = [weak, strand](LogLevel level, const std::string& text) {
        asio::post(strand, [weak, level, text] {
            if (auto self = weak.lock()) self->host_.note(level, text);
        });
    };
    callbacks.onUsage = host_.usageHandler();
    auto client = lookaheadClient();
    auto cueDirector = cueDirectorClient();
    state_.cues =
        CueCoordinator::create(setup_.strand, current, host_.runningOrder(), std::move(client), std::move(cueDirector),
                               setup_.clock, cuesVerseStart(setup_.bibles), state_.cueLog, std::move(callbacks));
    // Remembered for status(), which reports this value for as long as the coordinator exists;
    // applySettings() refreshes it whenever it sets the clients.
    state_.lookaheadAvailable = state_.cues->clientAvailable();
    // The saved pause is applied before the ticker starts, so no tick runs ahead of it.
    if (pauseStore().pause.paused) {
        state_.cues->setPaused(true);
        host_.note(LogLevel::info, "KI-Vorausschau bleibt pausiert (seit dem letzten Start)");
    }
    state_.cues->startTicker(std::chrono::seconds(1));
}

void SessionCues::applySettings(const LookaheadSettings& previous)
{
    auto cues = state_.cues;
    if (!cues) return;
    // The host must already hold the new settings when this is called; the old ones come in as the
    // argument. Both sides are clamped, so the comparisons below see the values actually in use.
    const LookaheadSettings current = host_.settings().lookahead.clamped();
    const LookaheadSettings before = previous.clamped();
    cues->setSettings(current);
    // The clients follow the settings they are made from (clientSettings() drops the old
    // ones); a client of the configuration stays.
    cues->setClient(lookaheadClient());
    cues->setCueDirector(cueDirectorClient());
    state_.lookaheadAvailable = cues->clientAvailable();
    if (current.enabled != before.enabled)
        host_.note(LogLevel::info, std::string("Vorausschau für Bauchbinden ") + cuesOnOff(current.enabled) + " (" +
                                       current.model + ")");
    if (current.cueDirectorThinker != before.cueDirectorThinker)
        host_.note(LogLevel::info, std::string("Regie-Denker ") + cuesOnOff(current.cueDirectorThinker) + " (" +
                                       current.cueDirectorModel + ", effort " + current.cueDirectorEffort + ")");
}

void SessionCues::sentence(const Sentence& sentence)
{
    auto cues = state_.cues;
    if (!cues) return;
    const auto references = BibleReferenceParser::references(sentence.text);
    std::optional<BibleReference> quote;
    // A spoken quote counts with the first reference found in it. If none can be parsed, quote
    // stays empty and the sentence still goes on with the references of its own text.
    if (sentence.quoteReference)
        if (auto found = BibleReferenceParser::references(*sentence.quoteReference); !found.empty())
            quote = found.front();
    cues->sentence(sentence.seq, sentence.text, references, quote, host_.speechGateOpen());
}

void SessionCues::partial(const std::string& text)
{
    if (auto cues = state_.cues) cues->partial(text, host_.speechGateOpen());
}

void SessionCues::voice(const std::string& name)
{
    // An empty name is dropped here, so the coordinator keeps the last one it was told.
    if (auto cues = state_.cues; cues && !name.empty()) cues->voice(name, host_.speechGateOpen());
}

void SessionCues::sound(const SoundGateWindow& window)
{
    // Sound is passed on only while live. The other inputs are passed on regardless and carry the
    // gate's state with them, leaving the decision to the coordinator.
    if (auto cues = state_.cues; cues && host_.live()) cues->sound(window.isSinging(), window.isSpeech());
}

void SessionCues::allowed(bool allowed)
{
    if (auto cues = state_.cues) cues->setAllowed(allowed);
}

LookaheadPauseStore& SessionCues::pauseStore()
{
    // Loaded from disk once; afterwards the store in memory is what all pause questions are
    // answered from, so an edit of the file is not seen by this object.
    if (!state_.pauseStore) {
        state_.pauseStore.emplace(LookaheadPauseStore::nextTo(setup_.pauseSibling));
        state_.pauseStore->load();
    }
    return *state_.pauseStore;
}

// A reference into the store, whose contents a later setPause() may change; lookaheadPause()
// therefore hands its caller a copy.
const LookaheadPause& SessionCues::pause() { return pauseStore().pause; }

LookaheadPause SessionCues::setPause(bool paused, const std::optional<std::string>& requestedBy)
{
    LookaheadPauseStore& store = pauseStore();
    // A request that does not change the switch keeps its time and name.
    if (store.pause.paused == paused) return store.pause;
    // When resuming, next stays a default record without the time or name of this request; who
    // resumed appears only in the log line below.
    LookaheadPause next;
    if (paused) next = LookaheadPause{true, host_.now(), LookaheadPause::clean(requestedBy)};
    const std::string who = LookaheadPause::clean(requestedBy);
    // A failed save costs a warning and nothing more: the coordinator is still switched and the
    // change still announced.
    try {
        store.replace(next);
    } catch (const std::exception& e) {
        host_.note(LogLevel::warning, std::string("KI-Pause nicht gespeichert: ") + e.what());
    }
    // No request, no cue while paused: the coordinator cancels what is in flight.
    if (auto cues = state_.cues) cues->setPaused(paused);
    host_.emit(PipelineEvent::Lookahead{store.pause});
    host_.note(LogLevel::info, paused ? "KI-Vorausschau pausiert (" + who + "): keine Claude-Aufrufe, keine Cues"
                                      : "KI-Vorausschau fortgesetzt (" + who + ")");
    return store.pause;
}

std::shared_ptr<ReasoningFeed> SessionCues::feed() const { return state_.cueLog->reasoning(); }

std::vector<Cue> SessionCues::recent(std::int64_t limit, std::optional<double> after) const
{
    return state_.cueLog->recent(limit, after);
}

SessionCues::Task<std::vector<Cue>> SessionCues::recentCues(std::int64_t limit, std::optional<double> after)
{
    KELVANE_ENTER_STRAND(setup_.strand, recentCues(limit, after));
    co_return recent(limit, after);
}

SessionCues::Task<LookaheadPause> SessionCues::lookaheadPause()
{
    KELVANE_ENTER_STRAND(setup_.strand, lookaheadPause());
    co_return pause();
}

SessionCues::Task<LookaheadPause> SessionCues::setLookaheadPause(bool paused, std::optional<std::string> requestedBy)
{
    KELVANE_ENTER_STRAND(setup_.strand, setLookaheadPause(paused, std::move(requestedBy)));
    co_return setPause(paused, requestedBy);
}

// Needs no strand: it only copies out the feed of the log that the constructor made and that is
// not replaced afterwards.
SessionCues::Task<std::shared_ptr<ReasoningFeed>> SessionCues::reasoningFeed() { co_return feed(); }

const LookaheadClientPtr& SessionCues::lookaheadClient()
{
    if (setup_.lookaheadClient) return setup_.lookaheadClient;
    // Has to come before the null check: clientSettings() drops a client made for other settings,
    // and the check then makes the new one.
    const LookaheadSettings wanted = clientSettings();
    if (!state_.client)
        state_.client = std::make_shared<ClaudeLookahead>(wanted.model, std::string(ClaudeAPI::defaultBaseURL),
                                                          state_.key, lookaheadHTTPClient());
    return state_.client;
}

const CueDirectorClientPtr& SessionCues::cueDirectorClient()
{
    if (setup_.cueDirectorClient) return setup_.cueDirectorClient;
    // Both getters share one record of settings. If only cueDirectorEffort changes, the first
    // getter called drops both clients, and the second finds the record up to date and merely
    // makes its own.
    const LookaheadSettings wanted = clientSettings();
    if (!state_.cueDirector)
        state_.cueDirector = std::make_shared<ClaudeCueDirector>(
            wanted.cueDirectorModel, wanted.cueDirectorEffort, wanted.cueDirectorReasoningText,
            std::string(ClaudeAPI::defaultBaseURL), state_.key, lookaheadHTTPClient());
    return state_.cueDirector;
}

LookaheadSettings SessionCues::clientSettings()
{
    // The key function is fetched once and handed to both clients; it is a function and not a key,
    // so making the clients does not fix the key's value.
    if (!state_.key) state_.key = claudeKeyProvider();
    const LookaheadSettings wanted = host_.settings().lookahead.clamped();
    // clientsFor is empty before the first client, which counts as a difference.
    if (!state_.clientsFor || lookaheadClientsDiffer(*state_.clientsFor, wanted)) {
        state_.client.reset();
        state_.cueDirector.reset();
        state_.clientsFor = wanted;
    }
    return wanted;
}

LookaheadStatus SessionCues::status()
{
    const LookaheadSettings s = host_.settings().lookahead.clamped();
    const RunningOrder& order = host_.runningOrder();
    const LookaheadPause& pause = pauseStore().pause;
    LookaheadStatus out;
    out.enabled = s.enabled;
    out.model = s.model;
    out.runningOrder = static_cast<std::int64_t>(order.entries.size());
    out.verse = static_cast<std::int64_t>(order.verse().size());
    out.names = static_cast<std::int64_t>(order.names().size());
    const bool speechGate = host_.speechGateOpen();
    // All four must hold: some Claude use switched on, the gate open, no pause, and a running
    // order with entries.
    out.active = s.anyClaude() && speechGate && !pause.paused && !order.isEmpty();
    // Without making a client: a new HTTP client reads the system's certificate store.
    if (state_.cues) {
        out.available = state_.lookaheadAvailable;
    } else if (setup_.lookaheadClient) {
        out.available = setup_.lookaheadClient->isAvailable();
    } else {
        // Before setup() and without a configured client, only the presence of a key is checked.
        if (!state_.key) state_.key = claudeKeyProvider();
        out.available = ClaudeExchange::hasKey(state_.key);
    }
    // The prompts of a long running order take a while to build; the status is asked often.
    const auto orderKey = std::make_pair(order.changed, order.entries.size());
    // With the same change time and, say, 40 entries as before, both prompt builds are skipped; a
    // 41st entry causes both to be built again.
    if (state_.tokensFor != orderKey) {
        const auto verseStart = cuesVerseStart(setup_.bibles);
        const std::string& congregation = s.congregation;
        state_.promptTokens =
            LookaheadPrompt::tokens(LookaheadPrompt::stable(order.compactLines(verseStart, 12), congregation));
        state_.cueDirectorTokens =
            LookaheadPrompt::tokens(CueDirectorPrompt::stable(order.compactLines(verseStart, 45), congregation));
        // Set only after both counts are stored: if building a prompt throws, the old key remains
        // and the next call tries again.
        state_.tokensFor = orderKey;
    }
    out.promptTokens = state_.promptTokens;
    // The estimates are worked out on every call from the remembered token counts, so a change of
    // model or effort shows without building the prompts again.
    const auto estimate = LookaheadCost::estimate(s, out.promptTokens, LookaheadCost::speechMinutes);
    out.estimateUSD = estimate.usd;
    out.estimateCalls = estimate.calls;
    out.cueDirector = s.cueDirectorThinker;
    out.cueDirectorModel = s.cueDirectorModel;
    out.cueDirectorEffort = s.cueDirectorEffort;
    out.cueDirectorEstimateUSD =
        CueDirectorCost::estimate(s.cueDirectorModel, state_.cueDirectorTokens, LookaheadCost::speechMinutes).usd;
    const CueLog& log = *state_.cueLog;
    out.calls = log.calls();
    out.errors = log.errors();
    out.usd = log.usd();
    out.avgLatencyMs = log.avgLatencyMs();
    out.cueDirectorCalls = log.cueDirectorCalls();
    out.cueDirectorErrors = log.cueDirectorErrors();
    out.cueDirectorTruncated = log.cueDirectorTruncated();
    out.cueDirectorUSD = log.cueDirectorUSD();
    out.cueDirectorAvgLatencyMs = log.cueDirectorAvgLatencyMs();
    // The count covers what the log returns for this limit, not all cues ever made. lastCue relies
    // on the log giving the newest cue last.
    const auto recent = log.recent(static_cast<std::int64_t>(CueLog::keep));
    out.cues = static_cast<std::int64_t>(recent.size());
    if (!recent.empty()) out.lastCue = recent.back();
    out.paused = pause.paused;
    out.pausedSince = pause.since;
    out.pausedFrom = pause.by;
    return out;
}

} // namespace kelvane
