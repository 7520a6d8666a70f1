#pragma once

// The areas the session is made of and the hosts through which each reaches the session. Only
// the session's own files (and its test probe) need the members, so the session's header
// keeps just the pointer.

#include <memory>

#include "engine/session/LiveSession.hpp"

namespace kelvane {

struct LiveSession::Areas {
    // Speaker recognition by picture (SessionVideoSpeaker.hpp); made with the session.
    std::shared_ptr<SessionVideoSpeaker> videoSpeaker_;
    std::shared_ptr<CuesHost> cuesHost_;
    std::shared_ptr<SessionCues> cues_;
    std::shared_ptr<ProPresenterHost> propresenterHost_;
    std::shared_ptr<SessionProPresenter> propresenter_;
    std::shared_ptr<SoundGateHost> soundGateHost_;
    std::shared_ptr<SessionSoundGate> soundGate_;
    std::shared_ptr<SpeakerRecognitionHost> speakerRecognitionHost_;
    std::shared_ptr<SessionSpeakerRecognition> speakerRecognition_;
    // Each host before its area, which is destroyed first.
    std::shared_ptr<SampleRecordingHost> sampleRecordingHost_;
    std::shared_ptr<SessionSampleRecording> sampleRecording_;
    std::shared_ptr<DiagnosticsHost> diagnosticsHost_;
    std::shared_ptr<SessionDiagnostics> diagnostics_;
    std::shared_ptr<InterfaceOutputsHost> interfaceOutputsHost_;
    std::shared_ptr<SessionInterfaceOutputs> interfaceOutputs_;
    std::shared_ptr<TrainingHost> trainingHost_;
    std::shared_ptr<SessionTraining> training_;
    std::shared_ptr<RunningOrderHost> runningOrderHost_;
    std::shared_ptr<SessionRunningOrder> runningOrder_;
    std::shared_ptr<RemoteHost> remoteHost_;
    std::shared_ptr<SessionRemote> remote_;
    std::shared_ptr<SessionLogHost> sessionLogHost_;
    std::shared_ptr<SessionLog> sessionLog_;
    std::shared_ptr<PlaybackHost> playbackHost_;
    std::shared_ptr<SessionPlayback> playback_;
    std::shared_ptr<TestFilesHost> testFilesHost_;
    std::shared_ptr<SessionTestFiles> testFiles_;
    std::shared_ptr<AudienceHost> audienceHost_;
    std::shared_ptr<SessionAudience> audience_;
    std::shared_ptr<AudioHost> audioHost_;
    std::shared_ptr<SessionAudio> audio_;
    std::shared_ptr<CostsHost> costsHost_;
    std::shared_ptr<SessionCosts> costs_;
    std::shared_ptr<PronunciationHost> pronunciationHost_;
    std::shared_ptr<SessionPronunciation> pronunciation_;
    std::shared_ptr<SpeakerCardsHost> speakerCardsHost_;
    std::shared_ptr<SessionSpeakers> speakerCards_;
    std::shared_ptr<SettingsHost> settingsHost_;
    std::shared_ptr<SessionSettings> settingsArea_;
};

} // namespace kelvane
