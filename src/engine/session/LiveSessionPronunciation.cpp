// The session's side of the pronunciation tool (SessionPronunciation, the session's
// PronunciationController): its seam, the advisor and the voice director of previews.

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/records/TokenUsage.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/translation/PronunciationAdvisor.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "engine/pronunciation/SessionPronunciation.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// One thread for work that must stay off the session's strand: it serves the key provider and the
// writing of usage records, one task after another. The pool is allocated and never deleted, so no
// destructor joins its thread while the process exits.
asio::thread_pool& previewKeyPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

} // namespace

// Gives the pronunciation tool what it needs from the session. The two longer methods prefer what
// the configuration or the live service already has and build their own only without it.
class LiveSession::Areas::PronunciationHost final : public LiveSessionHost<SessionPronunciation::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    // The configuration's advisor, else one for the settings' model that books its usage.
    PronunciationAdvisor advisor() override;
    // The live service's voice director, else one made for the previews.
    std::shared_ptr<VoiceDirector> previewDirector() override;
    ElevenCreditMeter& creditMeter() override { return *session_.creditMeter(); }
    PronunciationPreviewCache& previews() override { return *session_.pronunciationPreviews(); }
};

void LiveSession::Areas::makePronunciation(LiveSession& session)
{
    // The host comes first, as SessionPronunciation is constructed with a reference to it.
    pronunciationHost_ = std::make_shared<PronunciationHost>(session);
    pronunciation_ = std::make_shared<SessionPronunciation>(*pronunciationHost_, session.strand_);
}

PronunciationAdvisor LiveSession::Areas::PronunciationHost::advisor()
{
    const auto& config = session_.config_;
    if (config.pronunciationAdvisor) return *config.pronunciationAdvisor;
    // The model is read anew on each call, so a changed setting applies to the next advisor. The
    // same name goes to the usage handler, which keeps the booking in step with the model asked.
    const std::string model = session_.settings().claudeModel;
    PronunciationAdvisor advisor(model, std::string(ClaudeAPI::defaultBaseURL), claudeKeyProvider(), HTTPClient{});
    advisor.maxTokens = ClaudeAPI::pronunciationMaxTokens;
    advisor.onUsage = session_.usageHandler(model);
    return advisor;
}

std::shared_ptr<VoiceDirector> LiveSession::Areas::PronunciationHost::previewDirector()
{
    // The cached director below is read and filled without a lock; the strand is what keeps two
    // calls from building it at once.
    session_.assertOnStrand();
    // The live director is returned as it is: the preview settings at the end of this method are
    // not applied to it.
    if (session_.voices_.director) return session_.voices_.director;
    const auto& config = session_.config_;
    const auto& s = session_.settings();
    // A reference into the session, so the assignment further down keeps the director for later
    // previews.
    auto& director = session_.speakers_.previewDirector;
    if (!director) {
        VoiceDirector::Options o;
        o.eleven.baseURL = config.elevenLabsBaseURL;
        // Key, client and engine are judged separately: a configured voiceDirector without a key
        // still supplies its client and engine, while the key then comes from ServiceKeys.
        const bool injected = config.voiceDirector && config.voiceDirector->elevenKey;
        o.eleven.apiKeyProvider = injected ? config.voiceDirector->elevenKey
                                           : ServiceKeys::shared().keyProvider(ServiceKeys::Kind::elevenlabs,
                                                                               previewKeyPool().get_executor());
        if (config.voiceDirector) {
            o.eleven.client = config.voiceDirector->elevenClient;
            o.neuralEngine = config.voiceDirector->neuralEngine;
        }
        o.executor = session_.strand_;
        o.clock = config.clock;
        // Cloud characters of previews are booked like those of the live voices.
        o.onElevenCharacters = [voices = session_.voiceStore(), meter = session_.creditMeter(),
                                clock = config.clock](std::int64_t n) {
            // Characters are booked as output. With 1000 characters, 0.5 credits per character and
            // 0.0002 USD per credit, the record gets 0.1 USD. Price and time are fixed here,
            // before the post, so a wait in the pool does not shift them. The callback captures
            // the store, the meter and the clock, not the session.
            TokenUsage usage;
            usage.output = n;
            const double usd = static_cast<double>(n) * meter->creditsPerCharacter() * meter->usdPerCredit();
            // The store writes its file: never on the caller's thread.
            asio::post(previewKeyPool(), [voices, usage, at = clock->now(), usd] { voices->record(usage, at, usd); });
        };
        director = std::make_shared<VoiceDirector>(std::move(o));
        director->setBaseTempo(s.voiceBaseTempo);
    }
    // Outside the block above, so a cached director also follows changed voice settings and a
    // changed model at the next preview.
    director->eleven().setVoiceSettings(s.elevenLabsVoiceSettings);
    director->eleven().setModel(s.elevenLabsModel);
    return director;
}

} // namespace kelvane
