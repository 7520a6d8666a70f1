#pragma once

// What a live session is built from: where its files lie and which services are injected in
// place of those it builds from its settings. A plain value, copied into the session, which
// keeps it unchanged for its whole life. Every injected service is optional.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleStore.hpp"
#include "core/cues/CueDirectorClient.hpp"
#include "core/cues/LookaheadClient.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/pipeline/AudioSource.hpp"
#include "core/pipeline/SpeechRecognizer.hpp"
#include "core/propresenter/ProPresenterService.hpp"
#include "core/records/Clock.hpp"
#include "core/secrets/ElevenLabsAccount.hpp"
#include "core/text/StandardGlossary.hpp"
#include "core/translation/Translator.hpp"
#include "core/voice/InterfaceSink.hpp"
#include "core/voice/ListenSink.hpp"
#include "core/voice/NeuralVoiceEngine.hpp"
#include "core/voice/OutputDeviceProvider.hpp"
#include "core/voice/SpeechSynthesizer.hpp"
#include "engine/diagnostics/DiagnosticsUploader.hpp"
#include "engine/diagnostics/SystemStats.hpp"
#include "engine/online/OnlineTunnel.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/translation/TranslatorChain.hpp"

namespace kelvane {

class HTTPClient;
class PronunciationAdvisor;
class VideoSpeakerClient;
struct VideoFrame;

class SoundClassifier;
struct SoundGateWindow;

struct LiveSessionConfig {
    // Its folder holds the session's own store files too.
    std::filesystem::path settingsURL;
    // Its folder holds the training examples, the running order and the look-ahead pause.
    std::filesystem::path glossaryURL;
    // One sub-folder per language code; created at construction.
    std::filesystem::path hlsRoot;
    // Used instead of the input of the settings (unless a test file overrides it).
    AudioSourcePtr audioSource;
    SpeechRecognizerPtr recognizer;
    // Installs a recognizer model by name, blocking, with its progress (0 to 1); throws with a
    // German text. None: from the Hugging Face hub into the models folder.
    std::function<void(const std::string& name, const std::function<void(double)>& progress)> speechModelInstall;
    // When present, exactly the translator chain.
    std::optional<std::vector<TranslatorPtr>> translators;
    SpeechSynthesizerPtr synthesizer;
    // What the voice director is made of; with it (and no `synthesizer`) the director is the
    // one synthesizer of every lane.
    struct VoiceDirectorSetup {
        // The on-device voice; none: it never loads and the system voices stand in.
        NeuralVoiceEngineFactory neuralEngine;
        // The cloud voices' key; called for every sentence, so it must not block. ServiceKeys's
        // cached lookup when empty.
        std::function<std::optional<std::string>()> elevenKey;
        std::shared_ptr<const HTTPClient> elevenClient;
    };
    std::optional<VoiceDirectorSetup> voiceDirector;
    // False: text only, no spoken audio.
    bool audioEnabled = true;
    bool onlineTunnelEnabled = false;
    // Helper, token and timings of the online tunnel (tests); empty: the installed ones.
    OnlineTunnelOptions onlineTunnel;
    // The upload service, its token and timings (tests); empty: the maker's.
    DiagnosticsUploaderOptions diagnosticsUpload;
    // The day log files a diagnostics package takes; none: the application's log folder.
    std::optional<std::filesystem::path> diagnosticsLogFolder;
    bool bundledSpeakers = false;
    std::optional<std::filesystem::path> bundledSpeakersURL;
    // A replayed file starts again when it ends.
    bool loopReplay = false;
    // Speed of a replayed file; advances the session clock across pipeline restarts.
    double replaySpeed = 1.0;
    bool monitorResources = true;
    TranslatorPtr provisionalTranslator;
    // How the interim translations wait (time-outs, spacing); a steady timer when empty.
    std::function<boost::asio::awaitable<void>(double seconds)> provisionalSleep;
    // Wins over the recording setting when set.
    std::optional<bool> recordingOverride;
    // The recording folder of a settings file that names none; none: the settings' own
    // default in the music folder.
    std::optional<std::filesystem::path> recordingFolder;
    // Replaces the cloud-voice account request: its bytes (JSON text) are the account answer.
    // Tests and the demonstration mode (KELVANELIVE_FAKE_ELEVEN_ACCOUNT) set it.
    std::function<boost::asio::awaitable<std::string>()> elevenAccountFetch;
    // Makes the recorder of a service in the recording folder with its start (wall clock);
    // may throw. Empty: services are not recorded.
    RecorderFactory makeRecorder;
    std::filesystem::path propresenterMappingURL;
    std::optional<std::filesystem::path> propresenterContextURL;
    // How the ProPresenter link is made and a host tested; without them the link stays off.
    ProPresenterLinkMakers propresenter;
    // Factories may be called from any thread.
    std::function<std::shared_ptr<ListenSink>()> listenOutput;
    std::shared_ptr<OutputDeviceProvider> outputDevices;
    std::function<std::shared_ptr<InterfaceSink>()> interfaceSink;
    // Makes the sound classifier in place of the platform's (for tests); called once, on the
    // engine strand, with the handler of its windows.
    std::function<std::shared_ptr<SoundClassifier>(std::function<void(const SoundGateWindow&)>)> soundClassifier;
    // The guest-network filter the session keeps its settings in; the system one (renewed
    // every 3 s) when empty.
    GuestNetworkPtr guestNetwork;

    // Merged into the user glossary at construction; the shipped file unless set otherwise.
    std::optional<StandardGlossary> standardGlossary;
    // When absent the session makes its own store and preloads the offered languages.
    BibleStorePtr bibleStore;

    // Wall clock of the session (sentence stamps, log lines, heartbeats, grace periods).
    ClockPtr clock = std::make_shared<WallClock>();
    // The cloud-voice account of the voice catalogue: its key (looked up off the session,
    // the keyring may block) and the service's address.
    std::function<std::optional<std::string>()> elevenLabsKey = &ElevenLabsAccount::keychainAPIKey;
    std::string elevenLabsBaseURL = "https://api.elevenlabs.io/";
    // Machine and process figures of the resource monitor.
    std::function<SystemStats::Reading()> readSystem = &SystemStats::read;
    // Asked for respellings instead of one made from the settings (with its own usage handler).
    std::shared_ptr<const PronunciationAdvisor> pronunciationAdvisor;
    // Speaker by picture: this judge instead of the LLM client of the settings (a
    // FakeVideoSpeaker), pictures from this function instead of an NDI input (none: no
    // picture now), and the messages service and key of the built-in client.
    struct ProvidedVideoFrame {
        std::shared_ptr<const VideoFrame> image;
        double wall = 0;
    };
    std::shared_ptr<VideoSpeakerClient> videoSpeakerClient;
    std::function<std::optional<ProvidedVideoFrame>()> videoFrameProvider;
    std::string videoSpeakerBaseURL;
    std::function<std::optional<std::string>()> videoSpeakerKey;
    // How the LLM, account and on-device translators of the chain are made.
    TranslatorMakers translatorMakers = TranslatorMakers::standard();
    // The look-ahead and director clients instead of the Claude ones made from the settings.
    LookaheadClientPtr lookaheadClient;
    CueDirectorClientPtr cueDirectorClient;

    // Every field at its default: the files in the support folder, nothing injected.
    explicit LiveSessionConfig(std::filesystem::path hlsRoot);
    // The files "settings.json", "glossary.json", "propresenter-mapping.json" and
    // "propresenter-context.json" in `dataDir`, the streams in `dataDir`/hls, the recordings
    // in `dataDir`/recordings unless the settings name another folder.
    static LiveSessionConfig forDataDirectory(const std::filesystem::path& dataDir);
};

} // namespace kelvane
