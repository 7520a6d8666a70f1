#include "engine/SessionSoundGate.hpp"

#include <vector>

#include "core/settings/AppSettings.hpp"
#include "core/speakers/SoundGate.hpp"
#include "core/voice/LaneTap.hpp"
#include "engine/SoundGateAnalysis.hpp"
#include "platform/sound/SpectralSoundClassifier.hpp"

namespace kelvane {

SessionSoundGate::SessionSoundGate(Host& host, StrandPost post, ClassifierFactory makeClassifier)
    : host_(host), post_(std::move(post)), makeClassifier_(std::move(makeClassifier)),
      analysis_(std::make_shared<SoundGateAnalysis>())
{
}

SoundClassifier& SessionSoundGate::classifier()
{
    if (!sound_.classifier) {
        // Windows arrive on the classifier's own thread: never wait for the session there.
        std::weak_ptr<SessionSoundGate> weak = weak_from_this();
        auto onWindow = [weak, post = post_](const SoundGateWindow& window) {
            post([weak, window] {
                if (auto self = weak.lock()) self->handleWindow(window);
            });
        };
        sound_.classifier = makeClassifier_ ? makeClassifier_(std::move(onWindow))
                                            : std::make_shared<SpectralSoundClassifier>(std::move(onWindow));
    }
    return *sound_.classifier;
}

void SessionSoundGate::handleWindow(const SoundGateWindow& window)
{
    const bool mayTurnToSong = host_.live() && host_.settings().soundGate;
    const bool wasSinging = analysis_->visitorSinging();
    analysis_->addSoundWindow(window, mayTurnToSong);
    if (mayTurnToSong && !wasSinging && analysis_->visitorSinging()) host_.showVisitorScene(Scene::lied);
    host_.soundHeard(window);
}

void SessionSoundGate::feed(const AudioChunk& chunk)
{
    feedClassifier(chunk);
    analysis_->feedAudio(chunk);
}

void SessionSoundGate::feedClassifier(const AudioChunk& chunk)
{
    if (!host_.settings().soundGate || chunk.samples.empty() || !(chunk.sampleRate > 0)) return;
    auto& c = classifier();
    if (!sound_.classifierBase) {
        sound_.classifierBase = chunk.time;
        c.reset(chunk.time);
        const auto failed = c.failed();
        sound_.analyzing = !failed;
        // Without windows the gate lets every sentence through; the technician should know
        // why, once a service rather than with every run or switch of the gate.
        if (failed && !sound_.failureLogged) {
            sound_.failureLogged = true;
            host_.note(LogLevel::warning, *failed);
        }
    }
    if (!sound_.analyzing) return;
    fedUntil_ = chunk.time + static_cast<double>(chunk.samples.size()) / chunk.sampleRate;
    const auto resampled = LaneTap::resample(chunk.samples, chunk.sampleRate, SoundClassifier::sampleRate);
    std::vector<float> samples(resampled.size());
    for (std::size_t i = 0; i < resampled.size(); ++i) samples[i] = static_cast<float>(resampled[i]) / 32768.0f;
    c.feed(samples);
}

void SessionSoundGate::newRun(bool clearTimeline)
{
    analysis_->resetForRun(clearTimeline);
    resetBase();
}

void SessionSoundGate::newService()
{
    awaiting_.clear();
    analysis_->resetForService();
    sound_.failureLogged = false;
}

void SessionSoundGate::switched()
{
    analysis_->resetSoundGate();
    resetBase();
}

void SessionSoundGate::resetBase()
{
    sound_.classifierBase.reset();
    sound_.analyzing = false;
    fedUntil_ = 0;
    inputEnded_ = false;
    awaiting_.clear();
}

void SessionSoundGate::stop()
{
    // A stopped classifier takes samples again only after a reset with a new base.
    resetBase();
    if (sound_.classifier) sound_.classifier->stop();
}

bool SessionSoundGate::speechOpen() const
{
    if (!host_.translating()) return false;
    if (!host_.settings().soundGate) return true;
    const std::string heard = analysis_->soundClass();
    return heard != "singing" && heard != "music";
}

std::optional<SpeakerAnalysis::GateDecision> SessionSoundGate::admit(double start, double end, std::string_view text,
                                                                     const SourceLanguage& source)
{
    const auto& s = host_.settings();
    if (!s.soundGate) return std::nullopt;
    const auto strictness = s.soundGateStrictness == 0   ? SpeakerAnalysis::Strictness::lenient
                            : s.soundGateStrictness == 2 ? SpeakerAnalysis::Strictness::strict
                                                         : SpeakerAnalysis::Strictness::normal;
    auto decision = analysis_->decide(start, end, text, strictness, source);
    if (decision.translate && analysis_->visitorSinging()) {
        analysis_->clearVisitorSinging();
        host_.showVisitorScene(Scene::predigt);
    }
    return decision;
}

bool SessionSoundGate::awaitsWindows(double start, double end) const
{
    if (!host_.settings().soundGate || !sound_.analyzing || inputEnded_ || host_.settings().soundGateStrictness == 0)
        return false;
    // Only the gate's own analysis says how far the classifier has heard.
    const auto* gate = dynamic_cast<const SoundGateAnalysis*>(analysis_.get());
    if (!gate) return false;
    if (gate->heardSpeech(start, end).value_or(false)) return false;
    // Only the window under the sentence's end is missing: a classifier further behind, or
    // none heard yet, decides as it stands.
    const auto& windows = gate->gate().windows;
    if (windows.empty()) return false;
    const double heardUntil = windows.back().start + SoundGate::windowSeconds;
    if (heardUntil >= end || heardUntil < end - SoundGate::windowSeconds) return false;
    return fedUntil_ < end + patience;
}

bool SessionSoundGate::showsPartial(double at) const
{
    if (!host_.settings().soundGate || !sound_.analyzing) return true;
    return analysis_->heardSpeech(at - SoundGate::windowSeconds, at).value_or(true);
}

void SessionSoundGate::checkText(const Sentence& sentence) { analysis_->checkText(sentence); }

void SessionSoundGate::clearVisitorSinging() { analysis_->clearVisitorSinging(); }

std::string SessionSoundGate::soundClass() const { return analysis_->soundClass(); }

std::string SessionSoundGate::description() const { return analysis_->description(); }

} // namespace kelvane
