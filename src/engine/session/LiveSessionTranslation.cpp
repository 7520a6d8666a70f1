// The translator chain, the coordinator of a service and its events.
#include <algorithm>
#include <cstdio>

#include <boost/system/system_error.hpp>

#include "core/edition/Edition.hpp"
#include "core/translation/ClaudeTranslator.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "platform/system/ThreadBudget.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// A key provider that gives a key now: without one Claude delivers nothing.
bool givesAKey(const std::function<std::optional<std::string>()>& provider)
{
    const auto key = provider ? provider() : std::nullopt;
    return key && !key->empty();
}

} // namespace

// The coordinator's event loop of a service and what it does with each event.
struct LiveSession::TranslationRuns {
    static Task<void> runCoordinatorEvents(std::weak_ptr<LiveSession> weak, TranslationCoordinatorPtr coordinator,
                                           std::uint64_t epoch);
    static Task<void> handleCoordinatorEvent(LiveSession& session, PipelineEvent event, std::uint64_t epoch);
    // Whether the test translator delivered this text; counts it and warns the technician.
    static bool noteTestTranslation(LiveSession& session, std::int64_t seq, const std::string& language);
};

TranslatorChain LiveSession::makeTranslators()
{
    assertOnStrand();
    if (config_.translators) return TranslatorChain{*config_.translators, false};
    const auto& s = settings();
    TranslatorChainInput input{Edition::isKanzelfunkEdition(), Edition::allowedAppleTranslation(), s.translatorEngine,
                               s.offlineFallback};
    auto chain = makeTranslatorChain(input, s, config_.translatorMakers, strand_);
    // The LLM's token reports are priced at the chain's model and booked into the token store.
    for (const auto& translator : chain.translators)
        if (auto claude = std::dynamic_pointer_cast<ClaudeTranslator>(translator))
            claude->onUsage = usageHandler(claude->model);
    return chain;
}

void LiveSession::startCoordinator()
{
    assertOnStrand();
    auto chain = makeTranslators();
    std::vector<TranslatorPtr> tracked;
    translation_.translated.clear();
    translation_.servedBy.clear();
    translation_.testTranslations = 0;
    translation_.testWarned.clear();
    translation_.heldBackWarned.clear();
    translation_.untranslatedCause.clear();
    translation_.realTranslators.clear();
    // A Claude without a key delivers nothing: cutting clauses for it would break the service's
    // first sentences on every phone before the chain's next member is heard from.
    const auto heardFirst = std::ranges::find_if(chain.translators, [](const TranslatorPtr& t) {
        const auto claude = std::dynamic_pointer_cast<ClaudeTranslator>(t);
        return !claude || givesAKey(claude->apiKeyProvider);
    });
    translation_.clausesFor = heardFirst == chain.translators.end() ? std::string() : (*heardFirst)->name();
    translation_.markedOnly = translation_.clausesFor == testTranslatorName;
    // Whisper, about to start, leaves the on-device translator its share of the cores where the
    // translator serves this service (its engine, the offline fallback or the provisional text).
    bool onDevice = provisionalOn() && onDeviceTranslator();
    for (auto& t : chain.translators) {
        if (std::dynamic_pointer_cast<OnDeviceTranslator>(t)) onDevice = true;
        if (t->name() != testTranslatorName)
            translation_.realTranslators +=
                (translation_.realTranslators.empty() ? "" : ", ") + translatorShownName(t->name());
        tracked.push_back(std::make_shared<TrackedTranslator>(t, translation_.tracker, strand_));
    }
    const auto& s = settings();
    double timeout = s.translationTimeout;
    if (chain.hasAccountTranslator) timeout = std::max(timeout, 8.0);
    const int maxConcurrent = static_cast<int>(std::clamp<std::int64_t>(s.maxConcurrentTranslations, 1, 64));
    ThreadBudget::setTranslatorWanted(onDevice);
    auto coordinator =
        std::make_shared<TranslationCoordinator>(strand_, std::move(tracked), maxConcurrent, timeout, config_.clock);
    if (translation_.coordinator) translation_.coordinator->finish();
    translation_.coordinator = coordinator;
    // The loop ends when the coordinator finishes its event stream (stop, shutdown).
    tasks_.spawn(TranslationRuns::runCoordinatorEvents(weak_from_this(), coordinator, service_.epoch), "Übersetzung");
    translation_.coordinatorTask = service_.epoch;
    // The configuration runs synchronously here: the coordinator lives on the same strand.
    coordinator->setGlossary(stores_.glossary.entries());
    coordinator->setExamples(translationStores_.training->data().examples);
    coordinator->setHints(s.hintsForToday);
    coordinator->setFillerFilter(s.fillerFilter);
    coordinator->setConcise(s.speed.concise);
    coordinator->setActiveLanguages(activeTextLanguages());
    coordinator->setTranslating(scene::translates(service_.scene) && !service_.paused);
}

LiveSession::Task<void> LiveSession::TranslationRuns::runCoordinatorEvents(std::weak_ptr<LiveSession> weak,
                                                                           TranslationCoordinatorPtr coordinator,
                                                                           std::uint64_t epoch)
{
    try {
        for (;;) {
            auto event = co_await coordinator->events().next();
            if (!event) break;
            auto self = weak.lock();
            if (!self) continue;
            co_await TranslationRuns::handleCoordinatorEvent(*self, std::move(*event), epoch);
        }
    } catch (const boost::system::system_error& e) {
        if (e.code() != asio::error::operation_aborted) throw;
    }
}

LiveSession::Task<void> LiveSession::TranslationRuns::handleCoordinatorEvent(LiveSession& session, PipelineEvent event,
                                                                             std::uint64_t epoch)
{
    session.assertOnStrand();
    // A result of an ended service never lands on the next service's sentence of that number.
    if (epoch != session.service_.epoch) co_return;
    auto find = [&session](std::int64_t seq) -> Sentence* {
        for (auto it = session.commit_.sentences.rbegin(); it != session.commit_.sentences.rend(); ++it)
            if (it->seq == seq) return &*it;
        return nullptr;
    };
    if (const auto* log = event.get<PipelineEvent::Log>()) {
        session.note(log->level, log->message);
        co_return;
    }
    if (const auto* failed = event.get<PipelineEvent::TranslationFailed>()) {
        if (auto* sentence = find(failed->seq)) sentence->failed = true;
        session.emit(std::move(event));
        co_return;
    }
    const auto* delivered = event.get<PipelineEvent::Translation>();
    if (!delivered) {
        session.emit(std::move(event));
        co_return;
    }
    const std::int64_t seq = delivered->seq;
    const std::string language = delivered->language;
    const std::string text = delivered->text;
    Sentence* sentence = find(seq);
    const SourceLanguage& source = sentence ? sentence->source : session.service_.source;
    if (language == source.rawValue) co_return;
    if (sentence && sentence->isQuote && sentence->translations.contains(language)) co_return;
    if (auto blocked = session.commit_.quoteBlocked.find(seq);
        blocked != session.commit_.quoteBlocked.end() && blocked->second.contains(language))
        co_return;
    PipelineEvent::Translation marked = *delivered;
    marked.testTranslator = noteTestTranslation(session, seq, language);
    event = PipelineEvent(std::move(marked));
    std::optional<Sentence> updated;
    if (sentence) {
        sentence->translations[language] = text;
        sentence->timestamps.translated.try_emplace(language, session.now());
        session.voices_.latency.record(*sentence);
        updated = *sentence;
        // The test translator's marked source text is no translation: the recording keeps no
        // subtitles of it for that language.
        std::erase_if(updated->translations, [&](const auto& entry) {
            const auto by = session.translation_.tracker->deliveredBy(seq, entry.first);
            return by && *by == testTranslatorName;
        });
    }
    session.emit(std::move(event));
    co_await session.refreshProvisional();
    if (epoch != session.service_.epoch) co_return;
    if (updated && session.service_.recorder) {
        auto recorder = session.service_.recorder;
        co_await recorder->record(*updated);
        if (epoch != session.service_.epoch) co_return;
    }
    if (auto lane = session.languages_.lanes.find(language); lane != session.languages_.lanes.end()) {
        auto l = lane->second.lane;
        co_await l->enqueue(seq, text);
    }
}

bool LiveSession::TranslationRuns::noteTestTranslation(LiveSession& session, std::int64_t seq,
                                                       const std::string& language)
{
    session.assertOnStrand();
    const auto by = session.translation_.tracker->deliveredBy(seq, language);
    const bool test = by && *by == testTranslatorName;
    session.translation_.translated[language] = !test;
    if (by) {
        session.translation_.servedBy[language] = *by;
        if (wantsClauses(*by) && (*by != session.translation_.clausesFor || session.translation_.markedOnly)) {
            session.translation_.clausesFor = *by;
            session.translation_.markedOnly = false;
            if (session.pipeline_.segmenter)
                session.pipeline_.segmenter->setClauseMinWords(
                    clauseCutWords(session.settings().translateClauses, *by));
        } else if (test && !session.translation_.markedOnly &&
                   std::ranges::none_of(session.translation_.servedBy,
                                        [](const auto& served) { return wantsClauses(served.second).has_value(); })) {
            // The readers get the marked source text in every language (no key, no model): no
            // translator keeps a sentence's context, so cutting its clauses would only break
            // the lines on every phone.
            session.translation_.markedOnly = true;
            if (session.pipeline_.segmenter) session.pipeline_.segmenter->setClauseMinWords(std::nullopt);
        }
    }
    if (!test) {
        session.translation_.testWarned.erase(language);
        session.translation_.heldBackWarned.erase(language);
        session.translation_.untranslatedCause.erase(language);
        return false;
    }
    ++session.translation_.testTranslations;
    if (auto apple = session.onDeviceTranslator())
        if (auto why = apple->heldBackReason(seq, language)) {
            session.translation_.untranslatedCause[language] = "heldBack";
            // Once a language until a translation comes through again: the reason is the model's
            // doubt, not a missing key or network.
            if (session.translation_.heldBackWarned.insert(language).second)
                session.note(LogLevel::warning,
                             "Übersetzung auf diesem Computer zurückgehalten (" + *why + "), Satz " +
                                 std::to_string(seq) + " " + language +
                                 " zeigt den markierten Ausgangstext, bis das Modell wieder sicher ist");
            return true;
        }
    // A language the on-device model does not write is no matter of key or network where that
    // model is alone, nor where Claude before it has no key to try: what is missing is a model
    // here (or the key).
    const auto onDeviceName = translatorShownName(onDeviceTranslatorName);
    const bool onDeviceAlone = session.translation_.realTranslators == onDeviceName;
    const bool onDeviceAfterKeylessClaude = [&] {
        if (onDeviceAlone || session.translation_.realTranslators.find(onDeviceName) == std::string::npos) return false;
        return !givesAKey(claudeKeyProvider());
    }();
    const auto apple = onDeviceAlone || onDeviceAfterKeylessClaude ? session.onDeviceTranslator() : nullptr;
    const std::string cause =
        session.translation_.realTranslators.empty() ? "noTranslator"
        : apple && apple->status(session.service_.source, language) != OnDeviceTranslator::PairStatus::installed
            ? "noModel"
            : "unavailable";
    session.translation_.untranslatedCause[language] = cause;
    // Once per language, and again only after translations came in between: a warning per
    // sentence would bury the log (all the more beside a language that is translated), none
    // would leave the technician believing the phones read translations.
    if (session.translation_.testWarned.insert(language).second) {
        const std::string why = cause == "noTranslator" ? "kein Übersetzer eingestellt"
                                : cause == "noModel"
                                    ? "kein Modell auf diesem Computer schreibt " + language
                                    : session.translation_.realTranslators + " nicht verfügbar (Schlüssel, Netz?)";
        session.note(LogLevel::warning, "Keine Übersetzung: " + why + ", Satz " + std::to_string(seq) + " " + language +
                                            " zeigt nur den markierten Ausgangstext der Attrappe");
    }
    return true;
}

LiveSession::Task<void> LiveSession::applySpeedSettings(AppSettings previous)
{
    assertOnStrand();
    const auto& s = settings();
    if (translation_.coordinator) translation_.coordinator->setConcise(s.speed.concise);
    pipeline_.segmenter->setMaxSpeechSeconds(s.speed.maxSpeech());
    {
        // The lanes may end while we wait on one of them; hold each lane itself, not its entry.
        std::vector<LanguageAudioLanePtr> running;
        for (const auto& [code, state] : languages_.lanes) running.push_back(state.lane);
        const auto tempo = s.speed.laneTempo();
        const double skip = s.audioBacklogSkipSeconds;
        for (const auto& lane : running) {
            co_await lane->setTempo(tempo);
            co_await lane->setSkipSeconds(skip);
        }
    }
    if (!s.speed.provisionalText) co_await clearProvisional();
    if (previous.speed == s.speed && previous.audioBacklogSkipSeconds == s.audioBacklogSkipSeconds) co_return;
    const auto tempo = s.speed.laneTempo();
    char maxSpeech[32] = "aus";
    if (auto m = s.speed.maxSpeech()) std::snprintf(maxSpeech, sizeof maxSpeech, "%.1f s", *m);
    char line[512];
    std::snprintf(line, sizeof line,
                  "Tempo & Geschwindigkeit: kürzer %s, Aufholen bis +%.0f %% ab %.1f s, überspringen ab %.0f s, "
                  "schneiden nach %s, vorläufiger Text %s",
                  std::string(toString(s.speed.concise)).c_str(), (tempo.maxRate - 1) * 100, tempo.rateStartBacklog,
                  s.audioBacklogSkipSeconds, maxSpeech, s.speed.provisionalText ? "an" : "aus");
    note(LogLevel::info, line);
}

} // namespace kelvane
