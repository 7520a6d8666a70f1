// Lower-third cues: the one cue coordinator, made at prepare() with the look-ahead and director
// clients, fed with the transcript, the speaker's name, the sound and the allowed flag, and
// every cue it plans handed to the event stream, the recording and the picture judge.
#include <chrono>

#include <boost/asio/post.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/cues/CueLog.hpp"
#include "engine/LiveSession.hpp"
#include "engine/SessionRecorder.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The opening words of a passage in the German Bible, for the prompts and the read-along.
Ablauf::VerseStart cuesVerseStart(BibleStorePtr bibles)
{
    return [bibles](const BibleReference& reference) -> std::optional<std::string> {
        if (!bibles) return std::nullopt;
        auto verses = bibles->verses(reference, "de");
        if (verses.empty()) return std::nullopt;
        return verses.front().text;
    };
}

const char* cuesOnOff(bool on) { return on ? "an" : "aus"; }

} // namespace

void LiveSession::setupCues()
{
    assertOnStrand();
    if (lookahead_.cues) return;
    const LookaheadSettings current = settings().lookahead.clamped();
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    CueCoordinator::Callbacks callbacks;
    // Both hop to the session in a step of their own: the coordinator is in the middle of its
    // work when it calls them.
    callbacks.onCue = [weak, strand](const Cue& cue) {
        asio::post(strand, [weak, cue] {
            if (auto self = weak.lock()) self->publishCue(cue);
        });
    };
    callbacks.onLog = [weak, strand](LogLevel level, const std::string& text) {
        asio::post(strand, [weak, level, text] {
            if (auto self = weak.lock()) self->note(level, text);
        });
    };
    callbacks.onUsage = cueUsageHandler();
    auto client = lookaheadClient();
    auto regie = regieClient();
    lookahead_.cues =
        CueCoordinator::create(strand_, current, ablaufStore().ablauf(), std::move(client), std::move(regie),
                               config_.clock, cuesVerseStart(bibles()), lookahead_.cueLog, std::move(callbacks));
    lookahead_.lookaheadAvailable = lookahead_.cues->clientAvailable();
    if (pauseStore().pause.pausiert) {
        lookahead_.cues->setPausiert(true);
        note(LogLevel::info, "KI-Vorausschau bleibt pausiert (seit dem letzten Start)");
    }
    lookahead_.cues->startTicker(std::chrono::seconds(1));
}

void LiveSession::applyLookaheadSettings(const LookaheadSettings& previous)
{
    assertOnStrand();
    auto cues = lookahead_.cues;
    if (!cues) return;
    const LookaheadSettings current = settings().lookahead.clamped();
    const LookaheadSettings before = previous.clamped();
    cues->setSettings(current);
    // The clients follow the settings they are made from (lookaheadClientSettings() drops the
    // old ones); a client of the configuration stays.
    cues->setClient(lookaheadClient());
    cues->setRegie(regieClient());
    lookahead_.lookaheadAvailable = cues->clientAvailable();
    if (current.enabled != before.enabled)
        note(LogLevel::info,
             std::string("Vorausschau für Bauchbinden ") + cuesOnOff(current.enabled) + " (" + current.model + ")");
    if (current.regieDenker != before.regieDenker)
        note(LogLevel::info, std::string("Regie-Denker ") + cuesOnOff(current.regieDenker) + " (" + current.regieModel +
                                 ", effort " + current.regieEffort + ")");
}

void LiveSession::cueSentence(const Sentence& sentence)
{
    assertOnStrand();
    auto cues = lookahead_.cues;
    if (!cues) return;
    const auto references = BibleReferenceParser::references(sentence.text);
    std::optional<BibleReference> quote;
    if (sentence.quoteReference)
        if (auto found = BibleReferenceParser::references(*sentence.quoteReference); !found.empty())
            quote = found.front();
    cues->sentence(sentence.seq, sentence.text, references, quote, speechGateOpen());
}

void LiveSession::cuePartial(const std::string& text)
{
    assertOnStrand();
    if (auto cues = lookahead_.cues) cues->partial(text, speechGateOpen());
}

void LiveSession::cueVoice(const std::string& name)
{
    assertOnStrand();
    if (auto cues = lookahead_.cues; cues && !name.empty()) cues->voice(name, speechGateOpen());
}

void LiveSession::cueSound(const SoundGateWindow& window)
{
    assertOnStrand();
    if (auto cues = lookahead_.cues; cues && service_.live) cues->ton(window.isSinging(), window.isSpeech());
}

void LiveSession::cueAllowed(bool allowed)
{
    assertOnStrand();
    if (auto cues = lookahead_.cues) cues->setAllowed(allowed);
}

void LiveSession::publishCue(const Cue& cue)
{
    assertOnStrand();
    emit(PipelineEvent::Cue{cue});
    if (auto recorder = service_.recorder) recorder->noteCue(cue, pipeline_.lastChunkAudioEnd);
    noteSpeakerCue(cue);
}

LiveSession::Task<std::vector<Cue>> LiveSession::recentCues(std::int64_t limit, std::optional<double> after)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::recentCues, limit, after);
    co_return lookahead_.cueLog->recent(limit, after);
}

} // namespace kelvane
