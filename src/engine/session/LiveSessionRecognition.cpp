// Recognition events: partial and final texts into the sentence source, the open text live,
// the end of input.
#include <iterator>

#include "core/speech/FillerWords.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"

namespace kelvane {

namespace asio = boost::asio;

bool LiveSession::translating() const { return service_.live && !service_.paused && scene::translates(service_.scene); }

std::string LiveSession::openLine(std::string_view partial)
{
    std::string open = pipeline_.segmenter->openText(partial);
    const SourceLanguage source = service_.source;
    if (source == SourceLanguage::de() && !stores_.misheard.isEmpty())
        open = stores_.misheard.correct(open, commit_.previousSentenceText).text;
    if (settings().fillerFilter) open = FillerWords::strippingHesitations(open, source);
    return open;
}

LiveSession::Task<void> LiveSession::handleRecognition(RecognitionEvent event, std::uint64_t generation)
{
    assertOnStrand();
    if (generation != pipeline_.generation || !service_.live) co_return;

    if (auto control = pipeline_.dualControl) {
        bool changed = false;
        applyDualChanges(control->takeChanges(), changed);
        if (changed) {
            co_await flushOpenSentence();
            if (generation != pipeline_.generation) co_return;
        }
    }

    // Pauses and lengths are judged on the recognizer's own time line: a recognizer running
    // behind the input hears no pause in its delay, so a slow machine gives late sentences,
    // never ones shredded into single words.
    if (const auto* progress = std::get_if<RecognitionEvent::Progress>(&event.value)) {
        if (translating()) co_await commit(pipeline_.segmenter->tick(progress->at));
        co_return;
    }
    if (const auto* partial = std::get_if<RecognitionEvent::Partial>(&event.value)) {
        auto& segmenter = *pipeline_.segmenter;
        auto cut = segmenter.addPartial(partial->text, partial->at);
        if (!translating()) {
            segmenter.discard();
            co_return;
        }
        // A partial says how far the recognizer has listened as well: that time passes, with
        // the partial in place. Ticked to its time before it, the text before it would count as
        // unchanged all along: a recognizer whose partials come seconds apart (Whisper) would
        // have each one's last sentence mark taken for a sentence's end, and the gap for a
        // pause, although the new partial says the speech went on.
        auto passed = segmenter.tick(partial->at);
        cut.insert(cut.end(), std::make_move_iterator(passed.begin()), std::make_move_iterator(passed.end()));
        co_await commit(std::move(cut));
        if (generation != pipeline_.generation) co_return;
        // Words the recognizer finds in organ music, singing or applause are no text for the
        // phones: the open line waits for the sound gate to hear speech, and one shown before
        // is taken away.
        if (!soundGate().showsPartial(partial->at)) {
            if (!translation_.provisionalOpen.empty()) {
                emit(PipelineEvent::Partial{"", service_.source});
                co_await clearProvisional();
            }
            co_return;
        }
        std::string open = openLine(partial->text);
        emit(PipelineEvent::Partial{open, service_.source});
        areas_->cues_->partial(open);
        translation_.provisionalOpen = std::move(open);
        co_await refreshProvisional();
        co_return;
    }
    if (const auto* settled = std::get_if<RecognitionEvent::Final>(&event.value)) {
        auto& segmenter = *pipeline_.segmenter;
        auto cut = segmenter.addFinal(settled->text, settled->start, settled->end);
        if (!translating()) {
            segmenter.discard();
            co_return;
        }
        co_await commit(std::move(cut));
        if (generation != pipeline_.generation || !translating()) co_return;
        // The open line showed the partial the final settles: it goes with it, down to what the
        // sentence source still holds (mostly nothing), or the phones keep the last sentence's
        // partial under it once the speech has ended.
        if (translation_.provisionalOpen.empty()) co_return;
        std::string open = openLine("");
        if (open == translation_.provisionalOpen) co_return;
        emit(PipelineEvent::Partial{open, service_.source});
        translation_.provisionalOpen = std::move(open);
        co_await refreshProvisional();
        co_return;
    }

    // End of input: the classifier hears no more, and what waits for it is decided now.
    soundGate().inputEnded();
    if (translating()) co_await commit(pipeline_.segmenter->flush());
    if (generation != pipeline_.generation) co_return;
    if (config_.loopReplay && service_.live) {
        if (pipeline_.chunksThisRun < 1) {
            note(LogLevel::error, "Audioquelle lieferte kein Audio, Wiederholung abgebrochen");
            co_return;
        }
        note(LogLevel::info, "Replay zu Ende, beginnt von vorn");
        stopPipeline();
        startPipeline();
        co_return;
    }
    note(LogLevel::info, "Audioquelle beendet");
}

} // namespace kelvane
