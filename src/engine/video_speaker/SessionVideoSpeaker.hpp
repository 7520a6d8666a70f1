#pragma once

// Speaker recognition from the stage picture, an area of the live session: it starts and stops
// with the service, applies its settings, answers the controller's document, change and preview,
// runs the picture loop (face checks, the LLM judge's verdicts voting on the audio time line, the
// hand-over to a new person) and lets the transcript, cues and lower thirds arm the judge.
//
// It sees the session only through `Host`. Every operation runs on the engine strand, the one
// the tasks are spawned on; face checks, JPEG coding and the judge's requests work off it on
// what they were given and come back to it. Tasks and pool work hold the area through `owner`,
// whoever keeps the host alive (the session), weakly: the area lives exactly as long as it does.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/VideoSpeakerController.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/speakers/SpeakerCardsChoice.hpp"
#include "core/speakers/VideoSpeakerStatus.hpp"
#include "engine/seam/SessionHost.hpp"
#include "engine/video_speaker/VideoSpeakerRuntime.hpp"

namespace kelvane {

struct Cue;
struct Sentence;
struct SpeakerTextExpectation;
struct TokenUsage;
struct VideoFrame;
struct VideoSpeakerSettings;
struct VideoVerdict;
struct VideoPreviewFrame;
struct VideoSwitch;
class SpeakerProfileStore;
class TaskGroup;
template <class> class StrandReturn;

class SessionVideoSpeaker final : public VideoSpeakerController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the area needs of the session beyond the shared operations.
    struct Host : SessionHost {
        // A service is live (started and not yet stopped).
        virtual bool live() const = 0;
        // The position on the input's audio time line of a wall-clock moment.
        virtual double audioTime(double wall) const = 0;
        // The voice director's context anew; with `at`, a change of speaker goes into the voice
        // timeline there.
        virtual void updateVoiceContext(const std::string& reason, std::optional<double> at) = 0;
        // The gender the voice recognition hears ("female", "male"), if it hears one.
        virtual std::optional<std::string> heardGender() = 0;
        // The committed sentences that end after `handover`, less `tolerance`, take the voice
        // the timeline now gives them.
        struct Handover {
            // The first of them.
            std::optional<std::int64_t> sentence;
            // Its voice had not started yet (or there is no such sentence or no director).
            bool inTime = true;
        };
        virtual Handover handOverSentences(double handover, double tolerance) = 0;
        // The judge's tokens and their cost, booked at now().
        virtual void bookUsage(const TokenUsage& usage, double usd) = 0;
        // The speaker cards; the store guards itself.
        virtual SpeakerProfileStore& speakerStore() = 0;
        // The running order as it stands.
        virtual const RunningOrder& runningOrder() = 0;
    };

    // A picture of the configuration's source, taken at `wall`.
    struct Picture {
        std::shared_ptr<const VideoFrame> image;
        double wall = 0;
    };
    // What the session was built with: a judge instead of the LLM client of the settings,
    // pictures from a function instead of an NDI input (none from it: no picture now), and the
    // messages service and key of the built-in client.
    struct Config {
        std::shared_ptr<VideoSpeakerClient> client;
        std::function<std::optional<Picture>()> pictures;
        std::string baseURL;
        std::function<std::optional<std::string>()> key;
    };

    // `tasks` runs on the strand and outlives the area; the judge's requests run on `requests`,
    // beside the strand.
    SessionVideoSpeaker(Host& host, Config config, TaskGroup& tasks, boost::asio::any_io_executor requests,
                        std::weak_ptr<const void> owner);
    ~SessionVideoSpeaker();
    SessionVideoSpeaker(const SessionVideoSpeaker&) = delete;
    SessionVideoSpeaker& operator=(const SessionVideoSpeaker&) = delete;

    // The role, from any executor; each enters the session's strand first and answers as the
    // three below.
    Task<Bytes> videoSpeakerJSON() override;
    Task<Bytes> setVideoSpeaker(Bytes json) override;
    Task<std::optional<VideoPreviewFrame>> videoPreview() override;

    // The same on the strand: {"settings", "status", "ndiAvailable"}; a change applies the
    // members given, saves the settings and answers the document (throws ControllerError for a
    // change that is no object or holds a wrong value); the preview picture with its faces.
    std::string document();
    std::string change(const std::string& json);
    Task<std::optional<VideoPreviewFrame>> preview();

    // With the service: a start clears the state and arms the judge; a stop ends the loop and
    // lets the input go. shutdown() also ends the preview and cancels the requests.
    void start();
    void stop();
    void shutdown();
    // After the settings changed (also through another route).
    void settingsChanged(const VideoSpeakerSettings& old);

    // Every committed sentence: the phrase rules and the LLM text judge arm the picture judge.
    void checkSpeakerText(const Sentence& sentence);
    void noteSpeakerCue(const Cue& cue);
    void noteShownRunningOrderEntry(const std::optional<RunningOrder::Entry>& entry);

    VideoSpeakerStatus status();
    // The person the picture shows now; none before the first is recognised.
    const std::optional<VideoPerson>& person() const { return state_.current; }

    // The steps its loop and callbacks take, for tests that drive them instead of the timers.
    VideoSpeakerRuntime& state() { return state_; }
    void tick();
    void handleVerdict(const VideoVerdict& verdict, int nr, std::uint64_t refGen, double audio, double wall);
    void applySwitch(const VideoSwitch& change, double pictureTime);
    std::vector<std::string> reasons(double now);
    std::string describe(const std::optional<VideoPerson>& person);

private:
    using Weak = std::weak_ptr<SessionVideoSpeaker>;
    // Shares the owner's lifetime.
    Weak weakSelf() const;
    // From a coroutine on the io_context, where holding the owner for a moment is safe.
    template <class F> static void backOnStrand(const Weak& weak, F step);
    // A log function for the NDI receivers' threads: posts note() holding the area weakly.
    std::function<void(const std::string&)> postingLog();

    std::shared_ptr<VideoSpeakerClient> makeClient();
    void openInput();
    void startLoop();
    void stopPreview();
    std::vector<VideoFaceFrame> previewFaces();
    std::pair<int, int> sourceSize();
    void fillDetection(VideoSpeakerStatus& status);
    bool costsLimitReached();
    std::vector<SpeakerCardsChoice::Card> cards();
    std::optional<std::string> cardsName(const std::optional<std::string>& id);
    std::optional<Picture> latestPicture();
    void applyFaceCheck(bool updated, const std::vector<VideoFaceFrame>& frame, double seconds);
    std::string hintAt(double now);
    void rememberFrame(int nr, std::string jpeg);
    void requestFailed();
    void writeLog(const VideoVerdict& verdict, int nr, double audio, double wall);
    void recordSwitch(VideoSpeakerSwitchInfo info);
    void handleTextExpectation(const SpeakerTextExpectation& expectation);
    // "0.5", "1.0", "5.0": the shortest form with at least one digit after the point, as the
    // log lines give periods and amounts.
    static std::string decimalText(double v);
    static Task<void> runLoop(Weak weak, std::uint64_t generation);
    static Task<void> runPreviewStopper(Weak weak, std::uint64_t generation);
    bool onStrand() const;

    Host& host_;
    const Config config_;
    TaskGroup& tasks_;
    const std::weak_ptr<const void> owner_;
    // Results of work on a pool come back to the strand through here.
    std::shared_ptr<StrandReturn<boost::asio::any_io_executor>> back_;
    VideoSpeakerRuntime state_;
};

} // namespace kelvane
