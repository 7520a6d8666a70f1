#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/GuestNetSettings.hpp"
#include "core/records/Language.hpp"
#include "core/settings/ElevenVoiceSettings.hpp"
#include "core/settings/InterfaceOutputSettings.hpp"
#include "core/settings/LookaheadSettings.hpp"
#include "core/settings/SpeedSettings.hpp"
#include "core/settings/VideoSpeakerSettings.hpp"
#include "core/settings/VoiceBaseTempo.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Every setting of the application that outlives a run; `settings.json` is its JSON.
// A default-constructed record holds the defaults. JSON keys are the field names, in
// declaration order; the three optional fields are left out when absent.
struct AppSettings {
    using PronunciationList = std::map<std::string, std::string>;

    std::vector<Language> languages = Language::defaults();
    std::int64_t port = 8080;
    std::int64_t httpsPort = 8443;
    // Under which visitors reach the server from outside.
    std::string publicAddress;
    // Empty: no password login for the technician role.
    std::string technicianPassword;
    // Checked before the technician password.
    std::string adminPassword = "PLANK!";
    std::string controlToken;
    std::string adminToken;
    std::string readToken;
    // The translator tried first; depends on the edition.
    std::string translatorEngine = defaultTranslatorEngine();
    std::string claudeModel = "claude-haiku-5-5";
    double translationTimeout = 4.0;
    bool offlineFallback = true;
    // Absent: the system's default input.
    std::optional<std::string> audioInputDeviceUID;
    std::int64_t audioInputChannel = 0;
    std::optional<std::string> replayFile;
    // "ndi", "replay" (when a replay file is set), anything else: the audio device.
    std::string audioInputKind = "device";
    std::string ndiSourceName;
    bool sourceLanguageAuto = false;
    std::int64_t sourceDefaultsVersion = 1;
    std::int64_t languageDefaultsVersion = 1;
    bool propresenterEnabled = false;
    std::string propresenterHost;
    std::int64_t propresenterPort = 1025;
    bool propresenterSceneAutomation = true;
    bool propresenterSpeakerAutomation = true;
    bool propresenterAutoContext = true;
    bool propresenterPrepareVerses = true;
    double hlsSegmentSeconds = 1.0;
    std::int64_t maxConcurrentTranslations = 2;
    // Queued speech beyond which a language's lane skips ahead, seconds.
    double audioBacklogSkipSeconds = 12.0;
    SpeedSettings speed;
    LookaheadSettings lookahead;
    // Allowed range voiceStopRange.
    double idleStreamStopSeconds = 90.0;
    // Allowed range textStopRange.
    double textStopSeconds = 5400.0;
    bool recordingEnabled = true;
    // "~" allowed; see recordingFolderPath().
    std::string recordingFolder = "~/Music/KelvaneLive";
    std::int64_t retentionDays = 90;
    std::int64_t resourceYellowFreeMB = 3000;
    std::int64_t resourceRedFreeMB = 1500;
    // "Hinweise für heute", given to every translation.
    std::string hintsForToday;
    std::string sourceLanguage = "de";
    // The Whisper model the recognizer takes when it is installed ("tiny", "base", "small"),
    // set when the operator's download of it has finished. Empty (older files): the largest
    // model in the folder.
    std::string whisperModel;
    double silenceWarningSeconds = 10.0;
    double inputGainDb = 0.0;
    bool translateClauses = true;
    bool fillerFilter = true;
    PronunciationList pronunciations{{"Walther", "Walter"}};
    std::map<std::string, PronunciationList> pronunciationsByLanguage;
    // One of audioTransports.
    std::string audioTransport = "hls";
    std::string elevenLabsVoiceID;
    std::vector<std::string> elevenLabsShownVoices;
    bool elevenLabsAppleFallback = false;
    std::optional<ElevenVoiceSettings> elevenLabsVoiceSettings;
    std::string elevenLabsModel = "eleven_flash_v2_5";
    VoiceBaseTempo voiceBaseTempo;
    bool speakerDetection = true;
    std::string cloneVoiceID = "pastor-test";
    std::int64_t contextSentences = 5;
    std::string translationTopic;
    std::int64_t resourceYellowPercent = 75;
    // Red stops the audio streams (text only).
    std::int64_t resourceRedPercent = 90;
    std::int64_t maxClone = 2;
    std::int64_t maxCloneYellow = 1;
    std::vector<std::string> cloneOrder;
    std::map<std::string, PronunciationList> voiceRules;
    std::string macVoiceMale = "M4";
    std::string macVoiceFemale = "F5";
    std::int64_t macVoiceDefaultsVersion = 2;
    std::string elevenMaleVoiceID;
    std::string elevenFemaleVoiceID;
    bool voiceAutomatic = true;
    // Once reached, only free voices speak.
    double voiceCostLimitUSD = 10.0;
    bool soundGate = true;
    // 0 lenient, 1 normal, 2 strict.
    std::int64_t soundGateStrictness = 1;
    // Vuvezivir remote control; generated when first needed (makeRemoteToken).
    std::string remoteToken;
    bool onlineAccess = false;
    GuestNetSettings guestNet;
    std::string testFilesFolder = "~/Downloads/Kelvane-Testdateien";
    std::string testVideoFolder;
    std::string testReturnInputKind;
    InterfaceOutputSettings interfaceOutput;
    VideoSpeakerSettings videoSpeaker;
    double claudeBalanceUSD = 0.0;
    // Seconds since 1970.
    double claudeBalanceSetAt = 0.0;
    // Claude spending total when the balance was entered.
    double claudeBalanceSpentBase = 0.0;

    static constexpr std::int64_t currentSourceDefaultsVersion = 1;
    static constexpr std::int64_t currentLanguageDefaultsVersion = 1;
    static constexpr std::int64_t currentMacVoiceDefaultsVersion = 2;
    struct Range {
        double lower;
        double upper;
        bool contains(double v) const { return v >= lower && v <= upper; }
    };
    static constexpr Range textStopRange{60, 43200};
    static constexpr Range voiceStopRange{10, 3600};
    static constexpr std::array<std::string_view, 3> audioTransports{"hls", "hls-fast", "hls-min"};
    // Masked on export, protected on import.
    static constexpr std::array<std::string_view, 5> secretKeys{"technikPassword", "adminPassword", "controlToken",
                                                                "adminToken", "readToken"};
    static constexpr std::size_t fieldCount = 86;

    // The defaults of a given edition (only "translatorEngine" differs).
    static AppSettings forEdition(bool kanzelfunk);

    // "recordingFolder" with a leading "~" expanded to the user's home.
    std::filesystem::path recordingFolderPath() const;

    static bool isSecretKey(std::string_view key);
    static bool isAudioTransport(std::string_view value);
    // 12 random bytes as 24 lower-case hexadecimal digits.
    static std::string makeRemoteToken();

    bool operator==(const AppSettings&) const = default;

private:
    static std::string defaultTranslatorEngine();
};

void to_json(JSON& j, const AppSettings& s);
// Strict: every non-optional key present with the right type. Settings files are read
// through the overlay decode of SettingsDecoding, never this way directly.
void from_json(const JSON& j, AppSettings& s);

} // namespace kelvane
