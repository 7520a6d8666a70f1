// The voice director as the session's one synthesizer: made at prepare(), configured from the
// settings, the speaker of each committed sentence stamped onto it, the cloud voices' cost
// counted against the operator's limit, and its state for the status.
#include <cmath>
#include <filesystem>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/secrets/ServiceKeys.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Builds the voice director, feeds it the settings, keeps its cloud cost under the operator's
// limit and reports its state. The director's callbacks hold the session weakly and post to its
// strand, where the session's character count lives. That count, priced by the credit meter,
// decides both whether paid voices are allowed and what the status shows as spent. Key lookups and
// usage writes run on two pools of their own, so that neither holds up the strand.
asio::thread_pool& directorKeyPool()
{
    // Allocated once and not deleted, so no static destructor joins the thread at exit while work
    // may still be queued.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// The usage file is written on every record; never on the synthesizer's thread.
asio::thread_pool& directorUsagePool()
{
    // A single thread keeps the writes in the order they were posted and stops two of them from
    // overlapping.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// Rounds to 1/scale: 0.1267 with scale 100 becomes 12.67, then 13, then 0.13.
double directorRounded(double value, double scale) { return std::round(value * scale) / scale; }

// US dollars of this service's cloud characters, unrounded.
double serviceVoiceUSD(std::int64_t characters, const ElevenCreditMeter& meter)
{
    return static_cast<double>(characters) * meter.creditsPerCharacter() * meter.usdPerCredit();
}

} // namespace

std::shared_ptr<VoiceDirector> LiveSession::makeVoiceDirector()
{
    assertOnStrand();
    // Without a director setup there is no director; the code that uses voices_.director checks
    // for null.
    if (!config_.voiceDirector) return nullptr;
    const auto& setup = *config_.voiceDirector;
    VoiceDirector::Options o;
    // The session keeps the director, so a strong reference in its callbacks would be a cycle that
    // keeps both alive.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    // A cloud failure reaches the operator as the fallback warning, on the session's strand.
    o.onFailure = [weak, strand](const std::string& reason) {
        asio::post(strand, [weak, reason] {
            if (auto self = weak.lock()) self->noteVoiceFallback(reason);
        });
    };
    o.eleven.baseURL = config_.elevenLabsBaseURL;
    // A key provider given in the setup wins; otherwise the shared key store supplies one that
    // works on the key pool.
    o.eleven.apiKeyProvider = setup.elevenKey ? setup.elevenKey
                                              : ServiceKeys::shared().keyProvider(ServiceKeys::Kind::elevenlabs,
                                                                                  directorKeyPool().get_executor());
    o.eleven.client = setup.elevenClient;
    o.eleven.model = settings().elevenLabsModel;
    o.neuralEngine = setup.neuralEngine;
    o.executor = strand_;
    o.clock = config_.clock;
    // Every cloud sentence is booked in the usage file and counted against the cost limit.
    o.onElevenCharacters = [weak, strand, voices = voiceStore(), meter = creditMeter(),
                            clock = config_.clock](std::int64_t n) {
        TokenUsage usage;
        // The characters travel in the output token field.
        usage.output = n;
        const double usd = static_cast<double>(n) * meter->creditsPerCharacter() * meter->usdPerCredit();
        // The time is taken when the job is posted, so a slow write does not shift the entry.
        asio::post(directorUsagePool(), [voices, usage, at = clock->now(), usd] { voices->record(usage, at, usd); });
        asio::post(strand, [weak, n] {
            if (auto self = weak.lock()) self->checkVoiceCostLimit(n);
        });
    };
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
    // Only the plan is replaced; the rest of the current context is read first and handed back
    // unchanged.
    context.plan = VoicePlan::fromSettings(s);
    director->setContext(std::move(context));
}

bool LiveSession::paidVoicesAllowed()
{
    assertOnStrand();
    const double limit = settings().voiceCostLimitUSD;
    // A limit of zero or below means no limit. Spending that equals the limit already blocks, so
    // 5.00 of 5.00 is refused.
    return !(limit > 0) || serviceVoiceUSD(voices_.sessionCharacters, *creditMeter()) < limit;
}

void LiveSession::checkVoiceCostLimit(std::int64_t characters)
{
    assertOnStrand();
    // Read before the new characters are added, so that the warning comes only on the sentence
    // that crosses the limit. With a limit of 5, going from 4.99 to 5.01 warns; the next sentence
    // finds paid voices already refused and returns early.
    const bool allowedBefore = paidVoicesAllowed();
    voices_.sessionCharacters += characters;
    const double limit = settings().voiceCostLimitUSD;
    if (!(limit > 0) || !allowedBefore || serviceVoiceUSD(voices_.sessionCharacters, *creditMeter()) < limit) return;
    // The cap keeps the cast within the range of long long, and the cents are cut off: 7.90 is
    // shown as 7.
    const auto whole = static_cast<long long>(std::trunc(std::min(limit, 1e15)));
    note(LogLevel::warning, "Kostengrenze " + std::to_string(whole) + " $ erreicht: ab jetzt nur kostenlose Stimmen");
    // The voice context is rebuilt after the count has grown, so that paidVoicesAllowed() already
    // answers no.
    updateVoiceContext("Kostengrenze");
}

VoiceDirectorStatus LiveSession::voiceDirectorStatus()
{
    assertOnStrand();
    const auto& s = settings();
    VoiceDirectorStatus out;
    auto director = voices_.director;
    const auto context = director ? director->currentContext() : VoiceDirector::Context{};
    const auto card = currentSpeakerProfile();
    out.mode = speakers_.mode;
    out.automatic = out.mode == "auto";
    out.state = std::string(toString(currentVoiceState()));
    out.detected = speakerStateText();
    if (card) {
        out.speakerID = card->id;
        out.speakerName = card->name;
    }
    out.gender = speakerRecognition().runtime().heardGender();
    out.sound = s.soundGate ? soundGate().soundClass() : std::string("off");
    out.soundGate = s.soundGate;
    out.dropped = commit_.gateDropped;
    out.passed = commit_.gatePassed;
    // Kept unrounded for the block test below; only the displayed amount is rounded. Otherwise
    // 4.996 would count as 5.00 and report a block too early.
    const double spent = serviceVoiceUSD(voices_.sessionCharacters, *creditMeter());
    out.sessionUSD = directorRounded(spent, 100);
    out.costLimitUSD = s.voiceCostLimitUSD;
    out.costBlocked = VoiceDirectorStatus::isCostBlocked(s.voiceCostLimitUSD, spent);
    if (director) {
        // With no timed sentence yet, the seconds and ratio keep their defaults.
        if (const auto mac = director->macTiming(); mac.count > 0) {
            out.macSeconds = directorRounded(mac.seconds, 100);
            out.macRatio = directorRounded(mac.ratio, 100);
        }
        std::int64_t paidHeard = 0;
        for (const auto& language : s.languages) {
            // The source language gets no row, as it is not translated, and neither does a
            // language that is not offered.
            if (!language.offered || language.code == service_.source.rawValue) continue;
            VoiceLangStatus row;
            row.code = language.code;
            row.name = language.nativeName;
            // A language without a voice lane is listed as text only and leaves row.paid at its
            // default.
            if (languages_.laneCapable.contains(language.code)) {
                const auto chosen = director->choice(language.code);
                row.voice = director->describe(chosen);
                row.paid = chosen.isPaid();
            } else {
                row.voice = "nur Text";
            }
            row.listeners = listenerCount(language.code);
            // Someone must be able to hear it, be it a listener, an admin listener or an interface
            // output, and the lane must be running too. A capable language without a lane costs
            // nothing now.
            row.hearing = (row.listeners > 0 || adminListenerCount(language.code) >= 1 ||
                           areas_->interfaceOutputs_->carries(language.code)) &&
                          languages_.lanes.contains(language.code);
            if (row.paid && row.hearing) ++paidHeard;
            out.languages.push_back(std::move(row));
        }
        const auto credits = creditMeter()->snapshot(now());
        double perMinute = 0;
        // If as many paid languages are heard as the meter counted, its measured total is used, or
        // 0 if it has none. Otherwise the rate for one language is scaled: 200 credits a minute
        // with three heard gives 600. Nobody hearing a paid voice leaves 0.
        if (paidHeard > 0)
            perMinute = paidHeard == credits.paidLanguages
                            ? credits.creditsPerMinute.value_or(0)
                            : credits.perLanguageCreditsPerMinute * static_cast<double>(paidHeard);
        out.costPerMinute = directorRounded(perMinute * credits.usdPerCredit, 1000);
    }
    // The cards are listed with or without a director, so speakers can be shown before one is
    // made.
    for (const auto& profile : speakerStore()->profiles()) {
        VoiceDirectorCard row;
        row.id = profile.id;
        row.name = profile.name;
        row.enrolled = profile.isEnrolled();
        row.gender = profile.gender;
        row.hasClone = !profile.elevenVoiceID.empty();
        row.photo = speakerPhotoURL(profile);
        out.cards.push_back(std::move(row));
    }
    return out;
}

} // namespace kelvane
