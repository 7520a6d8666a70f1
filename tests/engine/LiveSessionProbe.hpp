#pragma once

// The one way tests (and the benchmarks) reach inside a live session: its state groups, read
// only, and the steps its tasks, timers and callbacks take, which a test drives directly
// instead of waiting for them. Everything else a test does goes through the session's public
// operations. Called on the session's strand, as the session's own calls are.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/text/SegmentedSentence.hpp"
#include "core/voice/LaneTiming.hpp"
#include "engine/costs/SessionCosts.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"

namespace kelvane::test {

class LiveSessionProbe {
public:
    explicit LiveSessionProbe(LiveSession& session) : session_(session) {}
    explicit LiveSessionProbe(const LiveSessionPtr& session) : session_(*session) {}

// Each of these forwards to the session's member of the same name.
#define KELVANE_PROBE_FORWARD(name)                                                                                    \
    template <class... Args> decltype(auto) name(Args&&... args) const                                                 \
    {                                                                                                                  \
        return session_.name(std::forward<Args>(args)...);                                                             \
    }

    // State, read only; the extensions are where a test plugs in its own subsystems.
    KELVANE_PROBE_FORWARD(commits)
    KELVANE_PROBE_FORWARD(speakerState)
    KELVANE_PROBE_FORWARD(control)
    KELVANE_PROBE_FORWARD(extensions)
    KELVANE_PROBE_FORWARD(languages)
    KELVANE_PROBE_FORWARD(listening)
    KELVANE_PROBE_FORWARD(metering)
    KELVANE_PROBE_FORWARD(pipeline)
    KELVANE_PROBE_FORWARD(resources)
    KELVANE_PROBE_FORWARD(soundGate)
    KELVANE_PROBE_FORWARD(translation)
    KELVANE_PROBE_FORWARD(voices)
    KELVANE_PROBE_FORWARD(settingsStore)
    KELVANE_PROBE_FORWARD(preparedVerses)
    // The input monitor, its holds, the input level and the test recording (SessionInputMonitor.hpp).
    KELVANE_PROBE_FORWARD(inputMonitor)
    KELVANE_PROBE_FORWARD(translating)

    // Steps and helpers.
    KELVANE_PROBE_FORWARD(activeTextLanguages)
    KELVANE_PROBE_FORWARD(speakerRecognition)
    KELVANE_PROBE_FORWARD(stampSpeaker)
    // The speaker by picture: its state and steps are the area's (SessionVideoSpeaker.hpp).
    KELVANE_PROBE_FORWARD(videoSpeaker)
    KELVANE_PROBE_FORWARD(updateVoiceContext)
    KELVANE_PROBE_FORWARD(speakerStore)
    KELVANE_PROBE_FORWARD(voiceDirectorStatus)
    KELVANE_PROBE_FORWARD(speakerStateText)
    KELVANE_PROBE_FORWARD(adminListenerCount)
    KELVANE_PROBE_FORWARD(applyScene)
    KELVANE_PROBE_FORWARD(applySpeedSettings)
    KELVANE_PROBE_FORWARD(creditMeter)
    KELVANE_PROBE_FORWARD(describeInput)
    // The costs area's cached cloud-voice account answer.
    auto elevenAccount(double maxAge, bool standardAges) const
    {
        return session_.areas_->costs_->elevenAccount(maxAge, standardAges);
    }
    KELVANE_PROBE_FORWARD(emit)
    KELVANE_PROBE_FORWARD(handleRecognition)
    KELVANE_PROBE_FORWARD(inputKind)
    KELVANE_PROBE_FORWARD(isLanguageWanted)
    KELVANE_PROBE_FORWARD(laneHasAudience)
    KELVANE_PROBE_FORWARD(laneStatuses)
    KELVANE_PROBE_FORWARD(listenerTick)
    KELVANE_PROBE_FORWARD(makeAudioSource)
    KELVANE_PROBE_FORWARD(makeRecognizer)
    KELVANE_PROBE_FORWARD(makeTranslators)
    KELVANE_PROBE_FORWARD(meterTick)
    KELVANE_PROBE_FORWARD(minuteMeter)
    KELVANE_PROBE_FORWARD(noteSourceChange)
    KELVANE_PROBE_FORWARD(noteVoiceFallback)
    KELVANE_PROBE_FORWARD(releaseLaneIfUnheard)
    KELVANE_PROBE_FORWARD(resetAdminPassword)
    KELVANE_PROBE_FORWARD(resourceTick)
    KELVANE_PROBE_FORWARD(restartPipeline)
    KELVANE_PROBE_FORWARD(saveSettings)
    KELVANE_PROBE_FORWARD(sourceDetected)
    KELVANE_PROBE_FORWARD(startLane)
    KELVANE_PROBE_FORWARD(startPipeline)
    KELVANE_PROBE_FORWARD(statusSnapshot)
    KELVANE_PROBE_FORWARD(stopLane)
    KELVANE_PROBE_FORWARD(stopPipeline)
    KELVANE_PROBE_FORWARD(textStopIn)
    KELVANE_PROBE_FORWARD(tokenStore)
    KELVANE_PROBE_FORWARD(updateTranslationContext)
    // The ProPresenter link (SessionProPresenter.hpp).
    KELVANE_PROBE_FORWARD(propresenter)

    // The areas the session's files call directly; a test that uses one includes its header.
    SessionCues& cues() const { return *session_.areas_->cues_; }
    template <class Area = SessionCues> auto lookaheadStatus() const { return static_cast<Area&>(cues()).status(); }
    template <class Area = SessionCues> const auto& cueCoordinator() const
    {
        return static_cast<Area&>(cues()).coordinator();
    }
    template <class Area = SessionCues> void setupCues() const { static_cast<Area&>(cues()).setup(); }
    template <class Area = SessionSpeakerRecognition> auto& speakerRuntime() const
    {
        return static_cast<Area&>(session_.speakerRecognition()).runtime();
    }
    template <class Area = SessionSpeakerRecognition> void feedSpeakerAudio(const AudioChunk& chunk) const
    {
        static_cast<Area&>(session_.speakerRecognition()).feed(chunk);
    }
    template <class Area = SessionSpeakerRecognition> auto speakerStatus() const
    {
        return static_cast<Area&>(session_.speakerRecognition()).status();
    }
    template <class Area = SessionInterfaceOutputs> bool interfaceCarries(const std::string& code) const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).carries(code);
    }
    template <class Area = SessionInterfaceOutputs> auto onlineOutputLanguages() const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).onlineLanguages();
    }
    template <class Area = SessionInterfaceOutputs> auto refreshOutputs() const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).refresh();
    }
    template <class Area = SessionInterfaceOutputs> auto setOnlineOutput(bool on) const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).setOnline(on);
    }

    // The audio-interface outputs' own state and steps, reached through the area; a test that
    // uses them includes engine/SessionInterfaceOutputs.hpp.
    template <class Area = SessionInterfaceOutputs> const auto& interfaceRuntime() const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).runtime();
    }
    template <class Area = SessionInterfaceOutputs> auto interfaceState() const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).state();
    }
    template <class Area = SessionInterfaceOutputs> void measureInterfaceLatency() const
    {
        static_cast<Area&>(session_.interfaceOutputs()).measureLatency();
    }

    // The reader counts of the languages that have one, code → count.
    std::map<std::string, int> readers() const
    {
        std::map<std::string, int> out;
        for (const auto& [code, audience] : session_.languages_.audience)
            if (audience.readers) out.emplace(code, *audience.readers);
        return out;
    }

    // Spelled out where tests pass braced lists, which a forwarding template cannot take.
    LiveSession::Task<void> commit(std::vector<SegmentedSentence> segments) const
    {
        return session_.commit(std::move(segments));
    }
    LiveSession::Task<void> recordLaneTiming(LaneTiming timing) const { return session_.recordLaneTiming(timing); }
    template <class Area = SessionInterfaceOutputs>
    void recordInterfaceStart(const LaneTiming& timing, std::optional<double> synthesized) const
    {
        static_cast<Area&>(session_.interfaceOutputs()).recordStart(timing, synthesized);
    }
    void publishPCM(const std::string& language, const std::vector<std::int16_t>& samples, double sampleRate) const
    {
        session_.publishPCM(language, samples, sampleRate);
    }
    LiveSession::Task<void> handleInputChunk(std::vector<std::int16_t> samples, std::uint64_t generation,
                                             double sampleRate, double at) const
    {
        return session_.handleInputChunk(std::move(samples), generation, sampleRate, at);
    }
    template <class Area = SessionInterfaceOutputs>
    void onlineAudio(const std::string& code, std::span<const float> samples, double rate) const
    {
        static_cast<Area&>(session_.interfaceOutputs()).feedOnline(code, samples, rate);
    }
    LiveSession::Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                                 std::optional<std::string> source) const
    {
        return session_.setListening(on, volume, std::move(source));
    }
    template <class Area = SessionInterfaceOutputs> auto saveInterfaceOutput(InterfaceOutputSettings next) const
    {
        return static_cast<Area&>(session_.interfaceOutputs()).save(std::move(next));
    }

#undef KELVANE_PROBE_FORWARD

private:
    LiveSession& session_;
};

} // namespace kelvane::test
