#include "engine/cues/SessionCues.hpp"

#include <chrono>
#include <exception>

#include <boost/asio/post.hpp>

#include "core/ablauf/Ablauf.hpp"
#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/cues/ClaudeExchange.hpp"
#include "core/cues/ClaudeLookahead.hpp"
#include "core/cues/ClaudeRegie.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/cues/CueLog.hpp"
#include "core/cues/LookaheadCost.hpp"
#include "core/cues/LookaheadPrompt.hpp"
#include "core/cues/RegieCost.hpp"
#include "core/cues/RegiePrompt.hpp"
#include "core/records/LookaheadStatus.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/Sentence.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/SoundGateWindow.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/StrandCheck.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/seam/AreaStrand.hpp"
#include "engine/translation/TranslatorChain.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The settings a client is made from: another value of the rest needs no new client.
bool lookaheadClientsDiffer(const LookaheadSettings& a, const LookaheadSettings& b)
{
    return a.model != b.model || a.regieModel != b.regieModel || a.regieEffort != b.regieEffort ||
           a.regieDenktext != b.regieDenktext;
}

// The opening words of a passage in the German Bible, for the prompts and the read-along.
Ablauf::VerseStart cuesVerseStart(std::shared_ptr<BibleStore> bibles)
{
    return [bibles](const BibleReference& reference) -> std::optional<std::string> {
        if (!bibles) return std::nullopt;
        auto verses = bibles->verses(reference, "de");
        if (verses.empty()) return std::nullopt;
        return verses.front().text;
    };
}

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
    state_.cueLog = std::make_shared<CueLog>();
}

void SessionCues::setup()
{
    if (state_.cues) return;
    const LookaheadSettings current = host_.settings().lookahead.clamped();
    std::weak_ptr<SessionCues> weak = weak_from_this();
    auto strand = setup_.strand;
    CueCoordinator::Callbacks callbacks;
    // Both hop to the session in a step of their own: the coordinator is in the middle of its
    // work when it calls them.
    callbacks.onCue = [weak, strand](const Cue& cue) {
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
    auto regie = regieClient();
    state_.cues =
        CueCoordinator::create(setup_.strand, current, host_.ablauf(), std::move(client), std::move(regie),
                               setup_.clock, cuesVerseStart(setup_.bibles), state_.cueLog, std::move(callbacks));
    state_.lookaheadAvailable = state_.cues->clientAvailable();
    if (pauseStore().pause.pausiert) {
        state_.cues->setPausiert(true);
        host_.note(LogLevel::info, "KI-Vorausschau bleibt pausiert (seit dem letzten Start)");
    }
    state_.cues->startTicker(std::chrono::seconds(1));
}

void SessionCues::applySettings(const LookaheadSettings& previous)
{
    auto cues = state_.cues;
    if (!cues) return;
    const LookaheadSettings current = host_.settings().lookahead.clamped();
    const LookaheadSettings before = previous.clamped();
    cues->setSettings(current);
    // The clients follow the settings they are made from (clientSettings() drops the old
    // ones); a client of the configuration stays.
    cues->setClient(lookaheadClient());
    cues->setRegie(regieClient());
    state_.lookaheadAvailable = cues->clientAvailable();
    if (current.enabled != before.enabled)
        host_.note(LogLevel::info, std::string("Vorausschau für Bauchbinden ") + cuesOnOff(current.enabled) + " (" +
                                       current.model + ")");
    if (current.regieDenker != before.regieDenker)
        host_.note(LogLevel::info, std::string("Regie-Denker ") + cuesOnOff(current.regieDenker) + " (" +
                                       current.regieModel + ", effort " + current.regieEffort + ")");
}

void SessionCues::sentence(const Sentence& sentence)
{
    auto cues = state_.cues;
    if (!cues) return;
    const auto references = BibleReferenceParser::references(sentence.text);
    std::optional<BibleReference> quote;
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
    if (auto cues = state_.cues; cues && !name.empty()) cues->voice(name, host_.speechGateOpen());
}

void SessionCues::sound(const SoundGateWindow& window)
{
    if (auto cues = state_.cues; cues && host_.live()) cues->ton(window.isSinging(), window.isSpeech());
}

void SessionCues::allowed(bool allowed)
{
    if (auto cues = state_.cues) cues->setAllowed(allowed);
}

VorausschauPauseStore& SessionCues::pauseStore()
{
    if (!state_.pauseStore) {
        state_.pauseStore.emplace(VorausschauPauseStore::nextTo(setup_.pauseSibling));
        state_.pauseStore->load();
    }
    return *state_.pauseStore;
}

const VorausschauPause& SessionCues::pause() { return pauseStore().pause; }

VorausschauPause SessionCues::setPause(bool paused, const std::optional<std::string>& von)
{
    VorausschauPauseStore& store = pauseStore();
    // A request that does not change the switch keeps its time and name.
    if (store.pause.pausiert == paused) return store.pause;
    VorausschauPause next;
    if (paused) next = VorausschauPause{true, host_.now(), VorausschauPause::clean(von)};
    const std::string who = VorausschauPause::clean(von);
    try {
        store.replace(next);
    } catch (const std::exception& e) {
        host_.note(LogLevel::warning, std::string("KI-Pause nicht gespeichert: ") + e.what());
    }
    // No request, no cue while paused: the coordinator cancels what is in flight.
    if (auto cues = state_.cues) cues->setPausiert(paused);
    host_.emit(PipelineEvent::Vorausschau{store.pause});
    host_.note(LogLevel::info, paused ? "KI-Vorausschau pausiert (" + who + "): keine Claude-Aufrufe, keine Cues"
                                      : "KI-Vorausschau fortgesetzt (" + who + ")");
    return store.pause;
}

std::shared_ptr<DenkFeed> SessionCues::feed() const { return state_.cueLog->denk(); }

std::vector<Cue> SessionCues::recent(std::int64_t limit, std::optional<double> after) const
{
    return state_.cueLog->recent(limit, after);
}

SessionCues::Task<std::vector<Cue>> SessionCues::recentCues(std::int64_t limit, std::optional<double> after)
{
    const bool onOwnStrand = runsOnAreaExecutor(co_await callerExecutor, setup_.strand);
    if (!onOwnStrand) co_return co_await enterStrand(setup_.strand, recentCues(limit, after));
    co_return recent(limit, after);
}

SessionCues::Task<VorausschauPause> SessionCues::vorausschauPause()
{
    const bool onOwnStrand = runsOnAreaExecutor(co_await callerExecutor, setup_.strand);
    if (!onOwnStrand) co_return co_await enterStrand(setup_.strand, vorausschauPause());
    co_return pause();
}

SessionCues::Task<VorausschauPause> SessionCues::setVorausschauPause(bool paused, std::optional<std::string> von)
{
    const bool onOwnStrand = runsOnAreaExecutor(co_await callerExecutor, setup_.strand);
    if (!onOwnStrand) co_return co_await enterStrand(setup_.strand, setVorausschauPause(paused, std::move(von)));
    co_return setPause(paused, von);
}

SessionCues::Task<std::shared_ptr<DenkFeed>> SessionCues::denkFeed() { co_return feed(); }

const LookaheadClientPtr& SessionCues::lookaheadClient()
{
    if (setup_.lookaheadClient) return setup_.lookaheadClient;
    const LookaheadSettings wanted = clientSettings();
    if (!state_.client)
        state_.client = std::make_shared<ClaudeLookahead>(wanted.model, std::string(ClaudeAPI::defaultBaseURL),
                                                          state_.key, lookaheadHTTPClient());
    return state_.client;
}

const RegieClientPtr& SessionCues::regieClient()
{
    if (setup_.regieClient) return setup_.regieClient;
    const LookaheadSettings wanted = clientSettings();
    if (!state_.regie)
        state_.regie =
            std::make_shared<ClaudeRegie>(wanted.regieModel, wanted.regieEffort, wanted.regieDenktext,
                                          std::string(ClaudeAPI::defaultBaseURL), state_.key, lookaheadHTTPClient());
    return state_.regie;
}

LookaheadSettings SessionCues::clientSettings()
{
    if (!state_.key) state_.key = claudeKeyProvider();
    const LookaheadSettings wanted = host_.settings().lookahead.clamped();
    if (!state_.clientsFor || lookaheadClientsDiffer(*state_.clientsFor, wanted)) {
        state_.client.reset();
        state_.regie.reset();
        state_.clientsFor = wanted;
    }
    return wanted;
}

LookaheadStatus SessionCues::status()
{
    const LookaheadSettings s = host_.settings().lookahead.clamped();
    const Ablauf& order = host_.ablauf();
    const VorausschauPause& pause = pauseStore().pause;
    LookaheadStatus out;
    out.enabled = s.enabled;
    out.model = s.model;
    out.ablauf = static_cast<std::int64_t>(order.eintraege.size());
    out.verse = static_cast<std::int64_t>(order.verse().size());
    out.namen = static_cast<std::int64_t>(order.namen().size());
    const bool speechGate = host_.speechGateOpen();
    out.active = s.anyClaude() && speechGate && !pause.pausiert && !order.isEmpty();
    // Without making a client: a new HTTP client reads the system's certificate store.
    if (state_.cues) {
        out.available = state_.lookaheadAvailable;
    } else if (setup_.lookaheadClient) {
        out.available = setup_.lookaheadClient->isAvailable();
    } else {
        if (!state_.key) state_.key = claudeKeyProvider();
        out.available = ClaudeExchange::hasKey(state_.key);
    }
    // The prompts of a long running order take a while to build; the status is asked often.
    const auto orderKey = std::make_pair(order.geaendert, order.eintraege.size());
    if (state_.tokensFor != orderKey) {
        const auto verseStart = cuesVerseStart(setup_.bibles);
        const std::string& gemeinde = s.gemeinde;
        state_.promptTokens =
            LookaheadPrompt::tokens(LookaheadPrompt::stable(order.compactLines(verseStart, 12), gemeinde));
        state_.regieTokens = LookaheadPrompt::tokens(RegiePrompt::stable(order.compactLines(verseStart, 45), gemeinde));
        state_.tokensFor = orderKey;
    }
    out.promptTokens = state_.promptTokens;
    const auto estimate = LookaheadCost::estimate(s, out.promptTokens, LookaheadCost::speechMinutes);
    out.estimateUSD = estimate.usd;
    out.estimateCalls = estimate.calls;
    out.regie = s.regieDenker;
    out.regieModel = s.regieModel;
    out.regieEffort = s.regieEffort;
    out.regieEstimateUSD = RegieCost::estimate(s.regieModel, state_.regieTokens, LookaheadCost::speechMinutes).usd;
    const CueLog& log = *state_.cueLog;
    out.calls = log.calls();
    out.errors = log.errors();
    out.usd = log.usd();
    out.avgLatencyMs = log.avgLatencyMs();
    out.regieCalls = log.regieCalls();
    out.regieErrors = log.regieErrors();
    out.regieTruncated = log.regieTruncated();
    out.regieUSD = log.regieUSD();
    out.regieAvgLatencyMs = log.regieAvgLatencyMs();
    const auto recent = log.recent(static_cast<std::int64_t>(CueLog::keep));
    out.cues = static_cast<std::int64_t>(recent.size());
    if (!recent.empty()) out.lastCue = recent.back();
    out.pausiert = pause.pausiert;
    out.pausiertSeit = pause.seit;
    out.pausiertVon = pause.von;
    return out;
}

} // namespace kelvane
