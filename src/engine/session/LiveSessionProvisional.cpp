// The session side of the interim translations: when they are on, what each language
// should show, and which deliveries reach the readers.
#include "core/edition/Edition.hpp"
#include "core/text/Text.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/translation/ProvisionalText.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Age limit for a recognized sentence still waiting for its translation, measured against now().
constexpr double pendingWindow = 8.0;
// Most waiting sentences put in front of the open text, per language.
constexpr std::size_t pendingLimit = 4;

} // namespace

// Nested in LiveSession so that these steps can reach its private state while taking the session
// as a parameter.
struct LiveSession::ProvisionalSteps {
    // None when no translator for interim texts can be made.
    static std::shared_ptr<ProvisionalText> ensureProvisional(LiveSession& session);
    static Task<void> deliverProvisional(LiveSession& session, std::int64_t seq, std::string language,
                                         std::string text);
};

bool LiveSession::provisionalOn() const
{
    return settings().speed.provisionalText && Edition::allowedAppleTranslation();
}

// Tries the configured translator, then the on-device one, then the configuration's maker. A
// success is kept in control_.provisional; a failure is not remembered, so the next refresh tries
// again.
ProvisionalTextPtr LiveSession::ProvisionalSteps::ensureProvisional(LiveSession& session)
{
    session.assertOnStrand();
    if (session.control_.provisional) return session.control_.provisional;
    TranslatorPtr translator = session.config_.provisionalTranslator;
    // The on-device translator serves the provisional text only where no final sentence waits.
    if (!translator)
        if (auto apple = session.onDeviceTranslator()) translator = apple->forProvisionalText();
    if (!translator && session.config_.translatorMakers.apple) translator = session.config_.translatorMakers.apple();
    if (!translator) return nullptr;
    // The session owns the ProvisionalText, which owns this callback: a shared pointer here would
    // form a cycle and keep both alive for ever. The lock inside holds the session while one
    // delivery runs.
    std::weak_ptr<LiveSession> weak = session.weak_from_this();
    auto deliver = [weak](std::int64_t seq, std::string language, std::string text) -> Task<void> {
        if (auto self = weak.lock())
            co_await ProvisionalSteps::deliverProvisional(*self, seq, std::move(language), std::move(text));
    };
    session.control_.provisional =
        ProvisionalText::create(session.strand_, std::move(translator), session.config_.clock, std::move(deliver),
                                session.config_.provisionalSleep);
    return session.control_.provisional;
}

// Works out, for each language with readers, the text that has no final translation yet, and asks
// for its interim translation. It is called again whenever the open text changes.
LiveSession::Task<void> LiveSession::refreshProvisional()
{
    assertOnStrand();
    if (!provisionalOn()) co_return;
    auto provisional = ProvisionalSteps::ensureProvisional(*this);
    if (!provisional) co_return;
    // Once translating has stopped, what was shown before is cleared instead of being left as it
    // is.
    if (!translating()) {
        co_await provisional->clearAll();
        co_return;
    }
    const SourceLanguage source = service_.source;
    const double t = now();
    for (const auto& code : activeTextLanguages()) {
        if (code == source.rawValue) continue;
        if (readerCount(code) <= 0) continue;
        std::vector<const Sentence*> pending;
        const auto& stored = commit_.sentences;
        // Walks back from the newest sentence and stops at the first that does not qualify, so the
        // pending ones form an unbroken run up to the open text. At t = 100, with untranslated
        // sentences 5, 6 and 7 recognized at 90, 95 and 98, it takes 7 and 6 and stops at 5, as 90
        // is below 92.
        for (auto it = stored.rbegin(); it != stored.rend() && pending.size() < pendingLimit; ++it) {
            if (it->translations.contains(code)) break;
            const auto& recognized = it->timestamps.recognized;
            if (it->failed || it->source != source || !recognized || *recognized < t - pendingWindow) break;
            pending.insert(pending.begin(), &*it);
        }
        // The text is copied out before the co_await below, because the pointers in pending lead
        // into commit_.sentences, which may change while this coroutine is suspended.
        std::string text;
        for (const auto* sentence : pending) text += sentence->text + " ";
        text += translation_.provisionalOpen;
        // Filed under the oldest sentence it covers, 6 in the example above; with none pending,
        // under the next number to be given.
        const std::int64_t seq = pending.empty() ? commit_.nextSeq : pending.front()->seq;
        co_await provisional->want(code, seq, std::string(text::trim(text)), source);
    }
}

LiveSession::Task<void> LiveSession::ProvisionalSteps::deliverProvisional(LiveSession& session, std::int64_t seq,
                                                                          std::string language, std::string text)
{
    session.assertOnStrand();
    // An empty text skips these checks, so a shown text can still be taken away after translating
    // has ended or the setting was turned off.
    if (!text.empty()) {
        if (!session.settings().speed.provisionalText || !session.translating()) co_return;
        for (auto it = session.commit_.sentences.rbegin(); it != session.commit_.sentences.rend(); ++it) {
            if (it->seq != seq) continue;
            // The final translation arrived while the interim one was being made: the late text is
            // dropped, or it would cover the final one, and a refresh asks for what is still open.
            // A number not found among the stored sentences belongs to open text and is delivered.
            if (it->translations.contains(language)) {
                co_await session.refreshProvisional();
                co_return;
            }
            break;
        }
    }
    session.emit(PipelineEvent::Provisional{seq, std::move(language), std::move(text)});
}

LiveSession::Task<void> LiveSession::clearProvisional()
{
    assertOnStrand();
    // The open text is emptied before the wait, so a refresh that runs during it does not ask for
    // the old text again. Nothing is created here just to be cleared.
    translation_.provisionalOpen.clear();
    if (auto provisional = control_.provisional) co_await provisional->clearAll();
}

} // namespace kelvane
