// Sentence commit: gate, language, correction, numbering, storing, the sentence event, and
// the hand-over to cues, recorder and translation in seq order.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/speech/FillerWords.hpp"
#include "core/speech/RepetitionLoop.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/util/ClearOnExit.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t sentenceLimit = 5000;

// What each reason of the sound gate means, for the log line of a held-back sentence.
std::string gateReasonText(const std::string& reason)
{
    if (reason == "gesang") return "Gesang: weniger als die Hälfte Sprache";
    if (reason == "lied") return "im Lied";
    if (reason == "englisch") return "englischer Liedtext über Musik";
    if (reason == "refrain") return "Refrain im Lied";
    if (reason == "keine-rede") return "keine Sprache zu hören";
    return reason;
}

// The sentence as the log quotes it: its first 80 characters.
std::string gateQuote(std::string_view text)
{
    constexpr std::size_t limit = 80;
    if (text::graphemeCount(text) <= limit) return std::string(text);
    return std::string(text::prefixGraphemes(text, limit)) + "…";
}

// Shorter sentences may come twice in a row as spoken ("Amen.", "Erhöre uns.").
constexpr std::size_t repeatedSentenceWords = 4;

} // namespace

struct LiveSession::CommitSteps {
    static std::string correctMisheard(LiveSession& session, const std::string& text, const SourceLanguage& source,
                                       bool count);
    // Marks a sentence that reads a prepared verse (and the first half of a quotation spoken
    // over two sentences) and returns the verse texts of the active languages.
    static std::map<std::string, std::string> detectQuotation(LiveSession& session, Sentence& sentence, double start,
                                                              double end);
};

std::string LiveSession::CommitSteps::correctMisheard(LiveSession& session, const std::string& text,
                                                      const SourceLanguage& source, bool count)
{
    session.assertOnStrand();
    if (source != SourceLanguage::de() || session.stores_.misheard.isEmpty()) return text;
    auto result = session.stores_.misheard.correct(text, session.commit_.previousSentenceText);
    if (count && result.count > 0) {
        ++session.commit_.misheardSentences;
        session.commit_.misheardReplacements += result.count;
        if (session.commit_.misheardSentences == 1 || session.commit_.misheardSentences % 25 == 0)
            session.note(LogLevel::info,
                         "Hörfehler korrigiert: " + std::to_string(session.commit_.misheardReplacements) +
                             " Ersetzungen in " + std::to_string(session.commit_.misheardSentences) + " Sätzen");
    }
    return std::move(result.text);
}

std::map<std::string, std::string> LiveSession::CommitSteps::detectQuotation(LiveSession& session, Sentence& sentence,
                                                                             double start, double end)
{
    std::map<std::string, std::string> verseTranslations;
    const auto candidate = session.commit_.previousQuoteCandidate;
    // The verses of the slide context count as well as the session's own (hints, running order).
    const std::vector<PreparedVerse>* own = &session.translationStores_.preparedVerses;
    std::vector<PreparedVerse> joined;
    if (const auto& context = session.propresenter().slideContext(); context && !context->preparedVerses.empty()) {
        joined = *own;
        joined.insert(joined.end(), context->preparedVerses.begin(), context->preparedVerses.end());
        own = &joined;
    }
    const auto& verses = *own;
    std::optional<BibleStore::JoinedMatch> found;
    if (session.settings().propresenterPrepareVerses && !verses.empty()) {
        std::optional<BibleStore::Previous> previous;
        if (candidate) previous = BibleStore::Previous{candidate->text, start - candidate->end};
        found = BibleStore::match(sentence.text, previous, verses, BibleStore::matchThreshold);
    }
    if (!found) {
        session.commit_.previousQuoteCandidate = CommitState::QuoteCandidate{sentence.seq, sentence.text, end};
        return verseTranslations;
    }

    const std::string reference = found->match.reference.description();
    sentence.isQuote = true;
    sentence.quoteReference = reference;
    // The first half of a quotation spoken over two sentences is marked in its stored copy only.
    Sentence* earlier = nullptr;
    if (found->joined && candidate)
        for (auto it = session.commit_.sentences.rbegin(); it != session.commit_.sentences.rend() && !earlier; ++it)
            if (it->seq == candidate->seq) earlier = &*it;
    if (earlier) {
        earlier->isQuote = true;
        earlier->quoteReference = reference;
    }
    const auto active = session.activeTextLanguages();
    const double t = session.now();
    for (const auto& [language, verse] : found->match.translations) {
        if (std::find(active.begin(), active.end(), language) == active.end()) continue;
        if (language == sentence.source.rawValue) continue;
        if (earlier) {
            if (earlier->translations.contains(language)) continue;
            session.commit_.quoteBlocked[earlier->seq].insert(language);
        }
        verseTranslations[language] = verse;
        sentence.translations[language] = verse;
        sentence.timestamps.translated[language] = t;
    }
    const std::string joinedPart = earlier ? "mit Satz " + std::to_string(earlier->seq) + " zusammen, " : "";
    const auto percent = static_cast<long long>(std::clamp(found->match.similarity, 0.0, 1.0) * 100);
    session.note(LogLevel::info, "Satz " + std::to_string(sentence.seq) + ": Bibelzitat " + reference + " erkannt (" +
                                     joinedPart + std::to_string(percent) + " %, " +
                                     std::to_string(verseTranslations.size()) + " Sprachen wortgleich)");
    session.commit_.previousQuoteCandidate.reset();
    return verseTranslations;
}

LiveSession::Task<void> LiveSession::commit(std::vector<SegmentedSentence> segments)
{
    assertOnStrand();
    // Sentences that wait for the sound classifier go first, and the new ones wait behind them.
    auto& awaiting = soundGate().awaiting();
    if (!awaiting.empty()) {
        segments.insert(segments.begin(), std::make_move_iterator(awaiting.begin()),
                        std::make_move_iterator(awaiting.end()));
        awaiting.clear();
    }
    if (segments.empty()) co_return;
    const auto& s = settings();
    // Steps up to the sentence event run without suspension, so numbers, storage and events
    // stay in seq order however commits interleave.
    for (auto at = segments.begin(); at != segments.end(); ++at) {
        const auto& segment = *at;
        // A recognizer's loop never reaches a phone: a sentence that says one phrase over and
        // over keeps it once, and one that says the sentence before once more goes.
        const std::string trimmed = repetition::cutAtLoop(segment.text);
        if (trimmed.empty()) continue;
        if (repetition::wordCount(trimmed) >= repeatedSentenceWords &&
            repetition::sameWords(trimmed, commit_.previousSentenceText)) {
            note(LogLevel::info, "Satz wiederholt den vorigen, verworfen: „" + gateQuote(trimmed) + "“");
            continue;
        }
        if (soundGate().awaitsWindows(segment.start, segment.end)) {
            awaiting.insert(awaiting.end(), std::make_move_iterator(at), std::make_move_iterator(segments.end()));
            break;
        }

        SourceLanguage language = service_.source;
        for (auto it = pipeline_.sourceChanges.rbegin(); it != pipeline_.sourceChanges.rend(); ++it)
            if (it->at < segment.end) {
                language = it->source;
                break;
            }

        // The gate judges what the recognizer heard: a word said over and over in music is its
        // evidence too, which the loop's cut would hide.
        if (const auto decision = soundGate().admit(segment.start, segment.end, segment.text, language)) {
            if (!decision->translate) {
                ++commit_.gateDropped;
                // A sentence that never reaches the readers must be findable in the log.
                note(LogLevel::info, "Rede/Gesang-Erkennung hält Satz zurück (" + gateReasonText(decision->reason) +
                                         "): „" + gateQuote(trimmed) + "“");
                continue;
            }
            ++commit_.gatePassed;
        }

        std::string cleaned = CommitSteps::correctMisheard(*this, trimmed, language, true);
        if (s.fillerFilter) cleaned = FillerWords::strippingHesitations(cleaned, language);
        if (text::trim(cleaned).empty()) continue;

        commit_.previousSentenceText = trimmed;
        Sentence sentence(commit_.nextSeq++, language, cleaned, segment.start, segment.end);
        stampSpeaker(sentence.seq, segment.start);

        const double speed = std::max(config_.replaySpeed, 0.01);
        sentence.timestamps.speechEnd =
            pipeline_.lastChunkWall - std::max(pipeline_.lastChunkAudioEnd - segment.end, 0.0) / speed;
        sentence.timestamps.recognized = now();

        auto verseTranslations = CommitSteps::detectQuotation(*this, sentence, segment.start, segment.end);

        auto& stored = commit_.sentences;
        if (stored.size() >= sentenceLimit)
            stored.erase(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(sentenceLimit - 1));
        stored.push_back(sentence);
        voices_.latency.record(sentence);
        emit(PipelineEvent::Sentence{sentence});
        commit_.handOver.push_back(
            CommitState::HandOver{std::move(sentence), std::move(verseTranslations), service_.epoch});
    }
    if (!commit_.handingOver) co_await handOverSentences();
}

// The one drain of the hand-over queue; a commit that finds it running leaves its sentences
// to it, so cues, recorder, lanes and coordinator see the sentences in seq order.
LiveSession::Task<void> LiveSession::handOverSentences()
{
    commit_.handingOver = true;
    ClearOnExit done{commit_.handingOver};
    while (!commit_.handOver.empty()) {
        auto item = std::move(commit_.handOver.front());
        commit_.handOver.pop_front();
        if (item.epoch != service_.epoch) continue;
        areas_->cues_->sentence(item.sentence);
        soundGate().checkText(item.sentence);
        videoSpeaker().checkSpeakerText(item.sentence);
        if (auto recorder = service_.recorder) {
            co_await recorder->record(item.sentence);
            if (item.epoch != service_.epoch) continue;
        }
        for (const auto& [language, text] : item.verseTranslations) {
            emit(PipelineEvent::Translation{item.sentence.seq, language, text});
            auto lane = languages_.lanes.find(language);
            if (lane != languages_.lanes.end()) {
                auto l = lane->second.lane;
                co_await l->enqueue(item.sentence.seq, text);
            }
        }
        if (item.epoch != service_.epoch) continue;
        if (translation_.coordinator) translation_.coordinator->submit(item.sentence);
    }
}

} // namespace kelvane
