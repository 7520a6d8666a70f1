// The voice director as the session's one synthesizer: made at prepare(), configured from the
// settings, and the speaker of each committed sentence stamped onto it.
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/secrets/Dienste.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/LiveSession.hpp"
#include "engine/VoiceDirector.hpp"
#include "platform/system/AppleSynthesizer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

asio::thread_pool& directorKeyPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

} // namespace

std::shared_ptr<VoiceDirector> LiveSession::makeVoiceDirector()
{
    assertOnStrand();
    if (!config_.voiceDirector) return nullptr;
    const auto& setup = *config_.voiceDirector;
    VoiceDirector::Options o;
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    // A cloud failure reaches the operator as the fallback warning, on the session's strand.
    o.onFailure = [weak, strand](const std::string& reason) {
        asio::post(strand, [weak, reason] {
            if (auto self = weak.lock()) self->noteVoiceFallback(reason);
        });
    };
    o.eleven.baseURL = config_.elevenLabsBaseURL;
    o.eleven.apiKeyProvider =
        setup.elevenKey ? setup.elevenKey
                        : Dienste::shared().keyProvider(Dienste::Art::elevenlabs, directorKeyPool().get_executor());
    o.eleven.client = setup.elevenClient;
    o.eleven.model = settings().elevenLabsModel;
    o.neuralEngine = setup.neuralEngine;
    o.executor = strand_;
    o.clock = config_.clock;
    auto director = std::make_shared<VoiceDirector>(std::move(o));
    // Every cloud sentence's characters reach the credit meter before the director is shared.
    director->eleven().onLanguageCharacters = [meter = creditMeter(), clock = config_.clock](const std::string& code,
                                                                                             std::int64_t n) {
        meter->recordCharacters(n, code, clock->now());
    };
    return director;
}

void LiveSession::configureVoiceDirector()
{
    assertOnStrand();
    auto director = voices_.director;
    if (!director) return;
    const auto& s = settings();
    director->eleven().setModel(s.elevenLabsModel);
    director->eleven().setVoiceSettings(s.elevenLabsVoiceSettings);
    director->setBaseTempo(s.voiceBaseTempo);
    auto context = director->currentContext();
    context.plan = VoicePlan::fromSettings(s);
    director->setContext(std::move(context));
}

void LiveSession::stampVoice(std::int64_t seq)
{
    assertOnStrand();
    if (auto director = voices_.director) director->stamp(seq, VoiceDirector::Stamp(director->currentContext()));
}

} // namespace kelvane
