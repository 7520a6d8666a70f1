#pragma once

// The areas the session is made of and the hosts through which each reaches the session. Only
// the session's own files (and its test probe) need them, so the session's header keeps just
// the pointer. A host is a member of Areas and so reaches the session's private parts as the
// session's own functions do; each host and its area's maker are defined in the area's glue
// file (LiveSession<Area>.cpp).

#include <memory>

#include "engine/session/LiveSession.hpp"

namespace kelvane {

class SessionAudience;
class SessionAudio;
class SessionCosts;
class SessionCues;
class SessionDiagnostics;
class SessionInputMonitor;
class SessionInterfaceOutputs;
class SessionLog;
class SessionPlayback;
class SessionProPresenter;
class SessionPronunciation;
class SessionRemote;
class SessionRunningOrder;
class SessionSampleRecording;
class SessionSettings;
class SessionSoundGate;
class SessionSpeakerRecognition;
class SessionSpeakers;
class SessionSpeechModel;
class SessionTestFiles;
class SessionTranslationModel;
class SessionTraining;
class SessionVideoSpeaker;

struct LiveSession::Areas {
    class AudienceHost;
    class AudioHost;
    class CostsHost;
    class CuesHost;
    class DiagnosticsHost;
    class InputMonitorHost;
    class InterfaceOutputsHost;
    class PlaybackHost;
    class ProPresenterHost;
    class PronunciationHost;
    class RemoteHost;
    class RunningOrderHost;
    class SampleRecordingHost;
    class SessionLogHost;
    class SettingsHost;
    class SoundGateHost;
    class SpeakerCardsHost;
    class SpeakerRecognitionHost;
    class SpeechModelHost;
    class TestFilesHost;
    class TrainingHost;
    class TranslationModelHost;
    class VideoSpeakerHost;

    // Made with the session (create()), in the order it names; the input monitor first, since
    // every other area may hold the input. The model downloads (the
    // recognizer's and the on-device translator's) come with the construction, which logs the
    // recognizer's unfinished one, and so do the cues, since the later steps read them;
    // ProPresenter and the running order may be asked for by an earlier step and are then made
    // on that first use. The sound gate, the speaker recognition by
    // voice and the sample recording are made on first use by the session's accessors.
    void makeInputMonitor(LiveSession& session);
    void makeSettingsArea(LiveSession& session);
    void makeTrainingArea(LiveSession& session);
    void makeInterfaceOutputs(LiveSession& session);
    void makeDiagnostics(LiveSession& session);
    void makeVideoSpeaker(LiveSession& session);
    void makePropresenter(LiveSession& session);
    void makeRunningOrder(LiveSession& session);
    void makeRemote(LiveSession& session);
    void makeCosts(LiveSession& session);
    void makeSessionLog(LiveSession& session);
    void makePlayback(LiveSession& session);
    void makeTestFiles(LiveSession& session);
    void makeAudience(LiveSession& session);
    void makeAudio(LiveSession& session);
    void makePronunciation(LiveSession& session);
    void makeSpeakerCards(LiveSession& session);
    void makeCues(LiveSession& session);
    void makeSpeechModel(LiveSession& session);
    void makeTranslationModel(LiveSession& session);

    // The input monitor, its meter holds, the input level and the test recording; destroyed
    // last, since every other area may hold the input.
    std::shared_ptr<InputMonitorHost> inputMonitorHost_;
    std::shared_ptr<SessionInputMonitor> inputMonitor_;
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
    // The stop asks the test files about a test restart.
    std::shared_ptr<TestFilesHost> testFilesHost_;
    std::shared_ptr<SessionTestFiles> testFiles_;
    // The audience's counts per language stay in LanguageState: lanes, listening and status
    // read them.
    std::shared_ptr<AudienceHost> audienceHost_;
    std::shared_ptr<SessionAudience> audience_;
    // The admin pages' audio; its glue file also holds the raw-audio subscribers.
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
    std::shared_ptr<SpeechModelHost> speechModelHost_;
    std::shared_ptr<SessionSpeechModel> speechModel_;
    std::shared_ptr<TranslationModelHost> translationModelHost_;
    std::shared_ptr<SessionTranslationModel> translationModel_;
};

} // namespace kelvane
