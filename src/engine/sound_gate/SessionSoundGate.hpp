#pragma once

// The live session's sound gate: the sound classifier fed from the speech audio, its windows
// handed to the speaker analysis (SoundGateAnalysis, or a test's own), and what the session asks
// of the gate: the sound class of the moment, whether cues may come, and whether a committed
// sentence is speech to translate. The gate turns the visitors' page to the song and back; the
// session shows the scene.
//
// Every operation runs on the engine strand. The classifier's work (resampling, spectra,
// scoring) runs beside the recognizer on the analysis strand the session hands in, in the order
// the audio came, so the engine strand only hands chunks over and a window's verdict is there
// when the sentence over it ends; without one it runs on the engine strand. The windows come
// back to the strand through the poster the session hands in, which holds the session weakly,
// and the gate holds itself weakly in them; a window of an earlier classifier run is dropped.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/Scene.hpp"
#include "core/text/SegmentedSentence.hpp"
#include "engine/seam/SessionHost.hpp"
#include "engine/speaker_recognition/SpeakerAnalysis.hpp"

namespace kelvane {

class SoundClassifier;

// The name of the thread the session's classifiers work on, and how many nice values it runs
// below the thread that made it.
inline constexpr const char* soundAnalysisThread = "kelvane-sound";
inline constexpr int soundAnalysisNice = 10;

class SessionSoundGate : public std::enable_shared_from_this<SessionSoundGate> {
public:
    // What the gate needs of the session beyond the shared operations.
    struct Host : SessionHost {
        // A service is live.
        virtual bool live() const = 0;
        // Live, not paused and a spoken scene: sentences may be translated.
        virtual bool translating() const = 0;
        // The visitors' page shows `scene`, as the gate heard it (the operator's scene stays).
        virtual void showVisitorScene(Scene scene) = 0;
        // A window the analysis took, for those who listen to the sound as well (the cues).
        virtual void soundHeard(const SoundGateWindow& window) = 0;
    };

    // Makes the classifier; its handler is called on the classifier's thread.
    using ClassifierFactory =
        std::function<std::shared_ptr<SoundClassifier>(std::function<void(const SoundGateWindow&)>)>;
    // Runs a step on the strand, from any thread; drops it once the session has ended.
    using StrandPost = std::function<void(std::function<void()>)>;
    // Runs a step of the classifier's work on the analysis strand, in the order given.
    using AnalysisPost = std::function<void(std::function<void()>)>;

    struct SoundState {
        // Made when the gate first needs it; never while the gate stays off.
        std::shared_ptr<SoundClassifier> classifier;
        // Session time of the first audio given to the classifier since the last reset.
        std::optional<double> classifierBase;
        // The last reset started an analysis; an idle classifier would drop the samples anyway.
        bool analyzing = false;
        // Why the classifier cannot start was logged in this service.
        bool failureLogged = false;
    };

    // Without a factory the platform's spectral classifier is made; without `analyze` the
    // classifier works on the engine strand.
    SessionSoundGate(Host& host, StrandPost post, ClassifierFactory makeClassifier, AnalysisPost analyze = {});
    // Hands no window to the strand from then on: the strand's executor may go with the session.
    ~SessionSoundGate();
    SessionSoundGate(const SessionSoundGate&) = delete;
    SessionSoundGate& operator=(const SessionSoundGate&) = delete;

    // One chunk of the speech audio, in session time: to the analysis, and to the classifier
    // while the gate is on.
    void feed(const AudioChunk& chunk);
    // A new pipeline run; `clearTimeline` when the session clock starts from 0. The next chunk
    // restarts the classifier with its time as the base.
    void newRun(bool clearTimeline);
    // A new service: decisions, song state, and one more warning if the classifier cannot start.
    void newService();
    // The gate was switched on or off: windows, runs and the song scene are forgotten.
    void switched();
    // The end of a service or of the session; a stopped classifier starts again at the next chunk.
    void stop();
    // One window of the classifier, on the strand, from its run `run`.
    void handleWindow(const SoundGateWindow& window, std::uint64_t run);

    // Cues may come now: translating, and no singing or music at the gate (when it is on).
    bool speechOpen() const;
    // What the gate says of the sentence between start and end (session time), heard in
    // `source`; none while the gate is off. A sentence let through after a song turns the
    // visitors back to the sermon.
    std::optional<SpeakerAnalysis::GateDecision> admit(double start, double end, std::string_view text,
                                                       const SourceLanguage& source);
    // Whether the sentence between start and end is to wait for the classifier: the gate is on
    // and classifying, has heard no speech, singing or music under the sentence so far (those
    // decide it as they stand), and only the window under its end is still to come, while the
    // classifier has not been fed `patience` beyond it (then it is behind, and the sentence is
    // decided on what it heard). A recognizer may commit a word before the classifier's window
    // under it arrives; decided then, applause or a cough would pass for want of windows.
    bool awaitsWindows(double start, double end) const;
    static constexpr double patience = 3.0;
    // The input ended: no more windows come until the next run.
    void inputEnded() { inputEnded_ = true; }
    // Sentences that wait for the classifier, oldest first; the session commits them, and the
    // ones after them, once the classifier has heard them. Cleared with every reset of the gate.
    std::deque<SegmentedSentence>& awaiting() { return awaiting_; }
    // Whether the open text the recognizer has at `at` (session time) may be shown: the gate
    // is off or cannot classify, or the sound just before it is speech.
    bool showsPartial(double at) const;
    // A committed sentence, for the analysis' text checks.
    void checkText(const Sentence& sentence);
    // The operator set a scene: the visitors see it until the gate hears singing again.
    void clearVisitorSinging();
    // The class of the recent windows ("speech", "singing", …); empty while nothing is classified.
    std::string soundClass() const;
    // The analysis' name while it is missing; empty once it is built.
    std::string description() const;

    const SoundState& state() const { return sound_; }
    const SpeakerAnalysisPtr& analysis() const { return analysis_; }
    // Tests plug in their own analysis.
    void setAnalysis(SpeakerAnalysisPtr analysis) { analysis_ = std::move(analysis); }

private:
    // Made on first use.
    const std::shared_ptr<SoundClassifier>& classifier();
    // Nothing while the gate is off.
    void feedClassifier(const AudioChunk& chunk);
    void resetBase();
    // On the analysis strand, or at once without one.
    void analyze(std::function<void()> step);
    // The classifier's run `run` could not start.
    void classifierFailed(std::uint64_t run, const std::string& reason);

    Host& host_;
    const StrandPost post_;
    const ClassifierFactory makeClassifier_;
    const AnalysisPost analyze_;
    // Counts the classifier's starts; its windows carry the run they were heard in.
    std::uint64_t run_ = 0;
    // What the classifier's handler shares with the gate: the run the analysis strand feeds,
    // and whether the gate is still there to take windows (checked and changed under `lock`,
    // so no window is posted once the gate has gone).
    // The poster is let go on the strand: the classifier may outlive the session on the
    // analysis strand, and the strand's executor must not go with it there.
    struct Outlet {
        std::atomic<std::uint64_t> feedingRun{0};
        std::mutex lock;
        StrandPost post;
    };
    const std::shared_ptr<Outlet> outlet_ = std::make_shared<Outlet>();
    SpeakerAnalysisPtr analysis_;
    SoundState sound_;
    // Session time up to which the classifier has been fed.
    double fedUntil_ = 0;
    bool inputEnded_ = false;
    std::deque<SegmentedSentence> awaiting_;
};

} // namespace kelvane
