#include "engine/sound_gate/SessionSoundGate.hpp"

#include <vector>

#include "core/settings/AppSettings.hpp"
#include "core/speakers/SoundGate.hpp"
#include "core/voice/LaneTap.hpp"
#include "engine/sound_gate/SoundGateAnalysis.hpp"
#include "platform/sound/SpectralSoundClassifier.hpp"

namespace kelvane {

SessionSoundGate::SessionSoundGate(Host& host, StrandPost post, ClassifierFactory makeClassifier, AnalysisPost analyze)
    : host_(host), post_(std::move(post)), makeClassifier_(std::move(makeClassifier)), analyze_(std::move(analyze)),
      analysis_(std::make_shared<SoundGateAnalysis>())
{
    outlet_->post = post_;
}

SessionSoundGate::~SessionSoundGate()
{
    StrandPost post;
    {
        std::lock_guard lock(outlet_->lock);
        post.swap(outlet_->post);
    }
}

const std::shared_ptr<SoundClassifier>& SessionSoundGate::classifier()
{
    if (!sound_.classifier) {
        // Windows arrive on the thread that feeds the classifier: never wait for the session there.
        std::weak_ptr<SessionSoundGate> weak = weak_from_this();
        auto onWindow = [weak, outlet = outlet_](const SoundGateWindow& window) {
            std::lock_guard lock(outlet->lock);
            if (!outlet->post) return;
            outlet->post([weak, window, run = outlet->feedingRun.load()] {
                if (auto self = weak.lock()) self->handleWindow(window, run);
            });
        };
        sound_.classifier = makeClassifier_ ? makeClassifier_(std::move(onWindow))
                                            : std::make_shared<SpectralSoundClassifier>(std::move(onWindow));
    }
    return sound_.classifier;
}

void SessionSoundGate::analyze(std::function<void()> step)
{
    if (analyze_)
        analyze_(std::move(step));
    else
        step();
}

void SessionSoundGate::handleWindow(const SoundGateWindow& window, std::uint64_t run)
{
    // Heard before the classifier last started again: another stretch of the time line.
    if (run != run_) return;
    const bool mayTurnToSong = host_.live() && host_.settings().soundGate;
    const bool wasSinging = analysis_->visitorSinging();
    analysis_->addSoundWindow(window, mayTurnToSong);
    if (mayTurnToSong && !wasSinging && analysis_->visitorSinging()) host_.showVisitorScene(Scene::song);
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
    const auto c = classifier();
    if (!sound_.classifierBase) {
        sound_.classifierBase = chunk.time;
        sound_.analyzing = true;
        const auto run = ++run_;
        // Only the classifier's start says whether it can work; on the analysis strand that
        // is known a step later, and the samples given to it meanwhile are dropped.
        auto failed = [weak = weak_from_this(), outlet = outlet_, direct = !analyze_, run](std::string reason) {
            auto report = [weak, run, reason = std::move(reason)] {
                if (auto self = weak.lock()) self->classifierFailed(run, reason);
            };
            if (direct) return report();
            std::lock_guard lock(outlet->lock);
            if (outlet->post) outlet->post(std::move(report));
        };
        analyze([c, base = chunk.time, run, outlet = outlet_, failed = std::move(failed)] {
            c->reset(base);
            outlet->feedingRun.store(run);
            if (auto reason = c->failed()) failed(std::move(*reason));
        });
    }
    if (!sound_.analyzing) return;
    fedUntil_ = chunk.time + static_cast<double>(chunk.samples.size()) / chunk.sampleRate;
    analyze([c, samples = chunk.samples, rate = chunk.sampleRate] {
        const auto resampled = LaneTap::resample(samples, rate, SoundClassifier::sampleRate);
        std::vector<float> scaled(resampled.size());
        for (std::size_t i = 0; i < resampled.size(); ++i) scaled[i] = static_cast<float>(resampled[i]) / 32768.0f;
        c->feed(scaled);
    });
}

void SessionSoundGate::classifierFailed(std::uint64_t run, const std::string& reason)
{
    if (run != run_) return;
    sound_.analyzing = false;
    // Without windows the gate lets every sentence through; the technician should know why,
    // once a service rather than with every run or switch of the gate.
    if (sound_.failureLogged) return;
    sound_.failureLogged = true;
    host_.note(LogLevel::warning, reason);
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
    if (sound_.classifier) analyze([c = sound_.classifier] { c->stop(); });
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
        host_.showVisitorScene(Scene::sermon);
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
    // Speech, singing or music heard under it decide the sentence now, as they would once
    // the last window came; only where nothing of the kind was heard yet (applause, a cough,
    // or no window at all) does that window tell.
    if (gate->gate().speechRatio(start, end)) return false;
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
