#pragma once

// The speaker recognition by picture's state in the session: arming, votes, the persons seen
// and their reference pictures, the inputs, counters and the status's latest verdict and
// decision. Touched only on the engine strand (LiveSessionVideoSpeaker.cpp, the picture loop
// in LiveSessionVideoLoop.cpp); face checks, JPEG encoding and the judge's requests work on
// what they were given off the strand and hand their result back. Every list is bounded.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoFaceFrame.hpp"
#include "core/speakers/SpeakerCardsChoice.hpp"
#include "core/speakers/VideoArming.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "core/speakers/VideoSpeakerClient.hpp"
#include "core/speakers/VideoSpeakerSwitchInfo.hpp"
#include "core/speakers/VideoVoteDecider.hpp"
#include "core/util/TaskGroup.hpp"
#include "platform/ndi/NDIVideoInput.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace kelvane {

struct VideoSpeakerRuntime {
    static constexpr std::size_t recentLimit = 40;
    static constexpr std::size_t faceMsLimit = 100;
    static constexpr std::size_t latenciesLimit = 300;
    static constexpr std::size_t switchesLimit = 50;
    static constexpr std::size_t textContextLimit = 6;
    static constexpr std::size_t hintsLimit = 30;
    // Hints from cues and lower thirds are not cut when they come; this bounds them all the same.
    static constexpr std::size_t hintsHardLimit = 200;
    static constexpr int maxInflight = 8;

    struct Verdict {
        double t = 0;
        std::string gender;
        double confidence = 0;
        std::string picture;
    };
    struct Decision {
        double t = 0;
        std::string text;
    };

    VideoArming arming;
    VideoVoteDecider decider;
    std::optional<VideoPerson> current;
    std::optional<VideoPerson> previous;
    std::optional<int> baseNr;
    int nextNr = 1;
    std::optional<std::string> refCurrent;
    std::optional<std::string> refPrevious;
    // Raised whenever the references change: a verdict asked under another one does not vote.
    std::uint64_t refGen = 0;
    std::map<int, std::string> recent;
    // Numbers keep rising across runs.
    int frameNr = 0;
    int inflight = 0;
    double lastSent = 0;
    double lastFaceCheck = 0;
    bool faceBusy = false;
    std::int64_t faceTriggers = 0;
    std::deque<double> faceMs;
    std::deque<double> latencies;
    std::int64_t requests = 0;
    std::int64_t errors = 0;
    std::int64_t textRequests = 0;
    double usd = 0;
    bool costLogged = false;
    std::vector<SpeakerHint> hints;
    std::deque<std::string> textContext;
    std::deque<VideoSpeakerSwitchInfo> switches;
    bool loop = false;
    // Raised when the loop is stopped, so a loop that still sleeps ends when it wakes.
    std::uint64_t loopGeneration = 0;
    VideoSpeakerClientPtr client;
    // Replaced rather than reset, so a check still running off the strand keeps its own.
    std::shared_ptr<FaceWatcher> faces = std::make_shared<FaceWatcher>();
    std::vector<VideoFaceFrame> previewFaces;
    double previewFacesT = 0;
    std::vector<VideoFaceFrame> analysisFaces;
    double analysisFacesT = 0;
    std::optional<Verdict> lastVerdict;
    std::optional<Decision> lastDecision;
    double currentSince = 0;

    NDIVideoInputPtr videoInput;
    NDIVideoInputPtr videoPreviewInput;
    double videoPreviewAsked = 0;
    bool videoPreviewStopper = false;
    std::uint64_t previewStopperGeneration = 0;
    // The judge's requests, on the io_context beside the strand; cancelled at stop.
    std::unique_ptr<TaskGroup> requestTasks;

    // At every session start: counters, persons, references, pictures, hints, switches and
    // the latest verdict and decision are cleared; the generation rises.
    void reset()
    {
        arming.reset();
        decider.reset();
        current.reset();
        previous.reset();
        baseNr.reset();
        nextNr = 1;
        refCurrent.reset();
        refPrevious.reset();
        ++refGen;
        recent.clear();
        inflight = 0;
        lastSent = 0;
        lastFaceCheck = 0;
        faceTriggers = 0;
        faceMs.clear();
        latencies.clear();
        requests = 0;
        errors = 0;
        textRequests = 0;
        usd = 0;
        costLogged = false;
        hints.clear();
        textContext.clear();
        switches.clear();
        faces = std::make_shared<FaceWatcher>();
        analysisFaces.clear();
        analysisFacesT = 0;
        lastVerdict.reset();
        lastDecision.reset();
    }
};

} // namespace kelvane
