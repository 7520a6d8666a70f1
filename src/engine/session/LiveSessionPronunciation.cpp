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

asio::thread_pool& previewKeyPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

} // namespace

class LiveSession::PronunciationHost final : public LiveSessionHost<SessionPronunciation::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    PronunciationAdvisor advisor() override { return session_.makePronunciationAdvisor(); }
    std::shared_ptr<VoiceDirector> previewDirector() override { return session_.directorForPreview(); }
    ElevenCreditMeter& creditMeter() override { return *session_.creditMeter(); }
    PronunciationPreviewCache& previews() override { return *session_.pronunciationPreviews(); }
};

void LiveSession::makePronunciation()
{
    areas_->pronunciationHost_ = std::make_shared<PronunciationHost>(*this);
    areas_->pronunciation_ = std::make_shared<SessionPronunciation>(*areas_->pronunciationHost_, strand_);
}

PronunciationAdvisor LiveSession::makePronunciationAdvisor()
{
    if (config_.pronunciationAdvisor) return *config_.pronunciationAdvisor;
    const std::string model = settings().claudeModel;
    PronunciationAdvisor advisor(model, std::string(ClaudeAPI::defaultBaseURL), claudeKeyProvider(), HTTPClient{});
    advisor.maxTokens = ClaudeAPI::pronunciationMaxTokens;
    advisor.onUsage = usageHandler(model);
    return advisor;
}

std::shared_ptr<VoiceDirector> LiveSession::directorForPreview()
{
    assertOnStrand();
    if (voices_.director) return voices_.director;
    const auto& s = settings();
    auto& director = speakers_.previewDirector;
    if (!director) {
        VoiceDirector::Options o;
        o.eleven.baseURL = config_.elevenLabsBaseURL;
        const bool injected = config_.voiceDirector && config_.voiceDirector->elevenKey;
        o.eleven.apiKeyProvider = injected ? config_.voiceDirector->elevenKey
                                           : ServiceKeys::shared().keyProvider(ServiceKeys::Kind::elevenlabs,
                                                                               previewKeyPool().get_executor());
        if (config_.voiceDirector) {
            o.eleven.client = config_.voiceDirector->elevenClient;
            o.neuralEngine = config_.voiceDirector->neuralEngine;
        }
        o.executor = strand_;
        o.clock = config_.clock;
        // Cloud characters of previews are booked like those of the live voices.
        o.onElevenCharacters = [voices = voiceStore(), meter = creditMeter(), clock = config_.clock](std::int64_t n) {
            TokenUsage usage;
            usage.output = n;
            const double usd = static_cast<double>(n) * meter->creditsPerCharacter() * meter->usdPerCredit();
            // The store writes its file: never on the caller's thread.
            asio::post(previewKeyPool(), [voices, usage, at = clock->now(), usd] { voices->record(usage, at, usd); });
        };
        director = std::make_shared<VoiceDirector>(std::move(o));
        director->setBaseTempo(s.voiceBaseTempo);
    }
    director->eleven().setVoiceSettings(s.elevenLabsVoiceSettings);
    director->eleven().setModel(s.elevenLabsModel);
    return director;
}

} // namespace kelvane
