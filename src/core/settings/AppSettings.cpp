#include "core/settings/AppSettings.hpp"

#include <algorithm>

#include "core/settings/Produkt.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

std::string AppSettings::defaultTranslatorEngine() { return Produkt::standardUebersetzer(); }

AppSettings AppSettings::forEdition(bool kanzelfunk)
{
    AppSettings s;
    s.translatorEngine = Produkt::standardUebersetzerFuer(kanzelfunk);
    return s;
}

std::filesystem::path AppSettings::recordingFolderPath() const { return AppPaths::expandTilde(recordingFolder); }

bool AppSettings::isSecretKey(std::string_view key)
{
    return std::find(secretKeys.begin(), secretKeys.end(), key) != secretKeys.end();
}

bool AppSettings::isAudioTransport(std::string_view value)
{
    return std::find(audioTransports.begin(), audioTransports.end(), value) != audioTransports.end();
}

std::string AppSettings::makeRemoteToken() { return randomHexToken(12); }

void to_json(Json& j, const AppSettings& s)
{
    j = Json::object();
    json::put(j, "languages", s.languages);
    json::put(j, "port", s.port);
    json::put(j, "httpsPort", s.httpsPort);
    json::put(j, "publicAddress", s.publicAddress);
    json::put(j, "technikPassword", s.technikPassword);
    json::put(j, "adminPassword", s.adminPassword);
    json::put(j, "controlToken", s.controlToken);
    json::put(j, "adminToken", s.adminToken);
    json::put(j, "readToken", s.readToken);
    json::put(j, "translatorEngine", s.translatorEngine);
    json::put(j, "claudeModel", s.claudeModel);
    json::put(j, "translationTimeout", s.translationTimeout);
    json::put(j, "offlineFallback", s.offlineFallback);
    json::put(j, "audioInputDeviceUID", s.audioInputDeviceUID);
    json::put(j, "audioInputChannel", s.audioInputChannel);
    json::put(j, "replayFile", s.replayFile);
    json::put(j, "audioInputKind", s.audioInputKind);
    json::put(j, "ndiSourceName", s.ndiSourceName);
    json::put(j, "sourceLanguageAuto", s.sourceLanguageAuto);
    json::put(j, "sourceDefaultsVersion", s.sourceDefaultsVersion);
    json::put(j, "languageDefaultsVersion", s.languageDefaultsVersion);
    json::put(j, "propresenterEnabled", s.propresenterEnabled);
    json::put(j, "propresenterHost", s.propresenterHost);
    json::put(j, "propresenterPort", s.propresenterPort);
    json::put(j, "propresenterSceneAutomation", s.propresenterSceneAutomation);
    json::put(j, "propresenterSpeakerAutomation", s.propresenterSpeakerAutomation);
    json::put(j, "propresenterAutoContext", s.propresenterAutoContext);
    json::put(j, "propresenterPrepareVerses", s.propresenterPrepareVerses);
    json::put(j, "hlsSegmentSeconds", s.hlsSegmentSeconds);
    json::put(j, "maxConcurrentTranslations", s.maxConcurrentTranslations);
    json::put(j, "audioBacklogSkipSeconds", s.audioBacklogSkipSeconds);
    json::put(j, "speed", s.speed);
    json::put(j, "lookahead", s.lookahead);
    json::put(j, "idleStreamStopSeconds", s.idleStreamStopSeconds);
    json::put(j, "textStopSeconds", s.textStopSeconds);
    json::put(j, "recordingEnabled", s.recordingEnabled);
    json::put(j, "recordingFolder", s.recordingFolder);
    json::put(j, "retentionDays", s.retentionDays);
    json::put(j, "resourceYellowFreeMB", s.resourceYellowFreeMB);
    json::put(j, "resourceRedFreeMB", s.resourceRedFreeMB);
    json::put(j, "hintsForToday", s.hintsForToday);
    json::put(j, "sourceLanguage", s.sourceLanguage);
    json::put(j, "silenceWarningSeconds", s.silenceWarningSeconds);
    json::put(j, "inputGainDb", s.inputGainDb);
    json::put(j, "translateClauses", s.translateClauses);
    json::put(j, "fillerFilter", s.fillerFilter);
    json::put(j, "pronunciations", s.pronunciations);
    json::put(j, "pronunciationsByLanguage", s.pronunciationsByLanguage);
    json::put(j, "audioTransport", s.audioTransport);
    json::put(j, "elevenLabsVoiceID", s.elevenLabsVoiceID);
    json::put(j, "elevenLabsShownVoices", s.elevenLabsShownVoices);
    json::put(j, "elevenLabsAppleFallback", s.elevenLabsAppleFallback);
    json::put(j, "elevenLabsVoiceSettings", s.elevenLabsVoiceSettings);
    json::put(j, "elevenLabsModel", s.elevenLabsModel);
    json::put(j, "voiceBaseTempo", s.voiceBaseTempo);
    json::put(j, "speakerDetection", s.speakerDetection);
    json::put(j, "cloneVoiceID", s.cloneVoiceID);
    json::put(j, "contextSentences", s.contextSentences);
    json::put(j, "translationTopic", s.translationTopic);
    json::put(j, "resourceYellowPercent", s.resourceYellowPercent);
    json::put(j, "resourceRedPercent", s.resourceRedPercent);
    json::put(j, "maxClone", s.maxClone);
    json::put(j, "maxCloneYellow", s.maxCloneYellow);
    json::put(j, "cloneOrder", s.cloneOrder);
    json::put(j, "voiceRules", s.voiceRules);
    json::put(j, "macVoiceMale", s.macVoiceMale);
    json::put(j, "macVoiceFemale", s.macVoiceFemale);
    json::put(j, "macVoiceDefaultsVersion", s.macVoiceDefaultsVersion);
    json::put(j, "elevenMaleVoiceID", s.elevenMaleVoiceID);
    json::put(j, "elevenFemaleVoiceID", s.elevenFemaleVoiceID);
    json::put(j, "voiceAutomatic", s.voiceAutomatic);
    json::put(j, "voiceCostLimitUSD", s.voiceCostLimitUSD);
    json::put(j, "soundGate", s.soundGate);
    json::put(j, "soundGateStrictness", s.soundGateStrictness);
    json::put(j, "remoteToken", s.remoteToken);
    json::put(j, "onlineAccess", s.onlineAccess);
    json::put(j, "guestNet", s.guestNet);
    json::put(j, "testFilesFolder", s.testFilesFolder);
    json::put(j, "testVideoFolder", s.testVideoFolder);
    json::put(j, "testReturnInputKind", s.testReturnInputKind);
    json::put(j, "interfaceOutput", s.interfaceOutput);
    json::put(j, "videoSprecher", s.videoSprecher);
    json::put(j, "claudeBalanceUSD", s.claudeBalanceUSD);
    json::put(j, "claudeBalanceSetAt", s.claudeBalanceSetAt);
    json::put(j, "claudeBalanceSpentBase", s.claudeBalanceSpentBase);
}

void from_json(const Json& j, AppSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    s.languages = json::require<std::vector<Language>>(j, "languages");
    s.port = json::require<std::int64_t>(j, "port");
    s.httpsPort = json::require<std::int64_t>(j, "httpsPort");
    s.publicAddress = json::require<std::string>(j, "publicAddress");
    s.technikPassword = json::require<std::string>(j, "technikPassword");
    s.adminPassword = json::require<std::string>(j, "adminPassword");
    s.controlToken = json::require<std::string>(j, "controlToken");
    s.adminToken = json::require<std::string>(j, "adminToken");
    s.readToken = json::require<std::string>(j, "readToken");
    s.translatorEngine = json::require<std::string>(j, "translatorEngine");
    s.claudeModel = json::require<std::string>(j, "claudeModel");
    s.translationTimeout = json::require<double>(j, "translationTimeout");
    s.offlineFallback = json::require<bool>(j, "offlineFallback");
    s.audioInputDeviceUID = json::optional<std::string>(j, "audioInputDeviceUID");
    s.audioInputChannel = json::require<std::int64_t>(j, "audioInputChannel");
    s.replayFile = json::optional<std::string>(j, "replayFile");
    s.audioInputKind = json::require<std::string>(j, "audioInputKind");
    s.ndiSourceName = json::require<std::string>(j, "ndiSourceName");
    s.sourceLanguageAuto = json::require<bool>(j, "sourceLanguageAuto");
    s.sourceDefaultsVersion = json::require<std::int64_t>(j, "sourceDefaultsVersion");
    s.languageDefaultsVersion = json::require<std::int64_t>(j, "languageDefaultsVersion");
    s.propresenterEnabled = json::require<bool>(j, "propresenterEnabled");
    s.propresenterHost = json::require<std::string>(j, "propresenterHost");
    s.propresenterPort = json::require<std::int64_t>(j, "propresenterPort");
    s.propresenterSceneAutomation = json::require<bool>(j, "propresenterSceneAutomation");
    s.propresenterSpeakerAutomation = json::require<bool>(j, "propresenterSpeakerAutomation");
    s.propresenterAutoContext = json::require<bool>(j, "propresenterAutoContext");
    s.propresenterPrepareVerses = json::require<bool>(j, "propresenterPrepareVerses");
    s.hlsSegmentSeconds = json::require<double>(j, "hlsSegmentSeconds");
    s.maxConcurrentTranslations = json::require<std::int64_t>(j, "maxConcurrentTranslations");
    s.audioBacklogSkipSeconds = json::require<double>(j, "audioBacklogSkipSeconds");
    s.speed = json::require<SpeedSettings>(j, "speed");
    s.lookahead = json::require<LookaheadSettings>(j, "lookahead");
    s.idleStreamStopSeconds = json::require<double>(j, "idleStreamStopSeconds");
    s.textStopSeconds = json::require<double>(j, "textStopSeconds");
    s.recordingEnabled = json::require<bool>(j, "recordingEnabled");
    s.recordingFolder = json::require<std::string>(j, "recordingFolder");
    s.retentionDays = json::require<std::int64_t>(j, "retentionDays");
    s.resourceYellowFreeMB = json::require<std::int64_t>(j, "resourceYellowFreeMB");
    s.resourceRedFreeMB = json::require<std::int64_t>(j, "resourceRedFreeMB");
    s.hintsForToday = json::require<std::string>(j, "hintsForToday");
    s.sourceLanguage = json::require<std::string>(j, "sourceLanguage");
    s.silenceWarningSeconds = json::require<double>(j, "silenceWarningSeconds");
    s.inputGainDb = json::require<double>(j, "inputGainDb");
    s.translateClauses = json::require<bool>(j, "translateClauses");
    s.fillerFilter = json::require<bool>(j, "fillerFilter");
    s.pronunciations = json::require<AppSettings::PronunciationList>(j, "pronunciations");
    s.pronunciationsByLanguage =
        json::require<std::map<std::string, AppSettings::PronunciationList>>(j, "pronunciationsByLanguage");
    s.audioTransport = json::require<std::string>(j, "audioTransport");
    s.elevenLabsVoiceID = json::require<std::string>(j, "elevenLabsVoiceID");
    s.elevenLabsShownVoices = json::require<std::vector<std::string>>(j, "elevenLabsShownVoices");
    s.elevenLabsAppleFallback = json::require<bool>(j, "elevenLabsAppleFallback");
    s.elevenLabsVoiceSettings = json::optional<ElevenVoiceSettings>(j, "elevenLabsVoiceSettings");
    s.elevenLabsModel = json::require<std::string>(j, "elevenLabsModel");
    s.voiceBaseTempo = json::require<VoiceBaseTempo>(j, "voiceBaseTempo");
    s.speakerDetection = json::require<bool>(j, "speakerDetection");
    s.cloneVoiceID = json::require<std::string>(j, "cloneVoiceID");
    s.contextSentences = json::require<std::int64_t>(j, "contextSentences");
    s.translationTopic = json::require<std::string>(j, "translationTopic");
    s.resourceYellowPercent = json::require<std::int64_t>(j, "resourceYellowPercent");
    s.resourceRedPercent = json::require<std::int64_t>(j, "resourceRedPercent");
    s.maxClone = json::require<std::int64_t>(j, "maxClone");
    s.maxCloneYellow = json::require<std::int64_t>(j, "maxCloneYellow");
    s.cloneOrder = json::require<std::vector<std::string>>(j, "cloneOrder");
    s.voiceRules = json::require<std::map<std::string, AppSettings::PronunciationList>>(j, "voiceRules");
    s.macVoiceMale = json::require<std::string>(j, "macVoiceMale");
    s.macVoiceFemale = json::require<std::string>(j, "macVoiceFemale");
    s.macVoiceDefaultsVersion = json::require<std::int64_t>(j, "macVoiceDefaultsVersion");
    s.elevenMaleVoiceID = json::require<std::string>(j, "elevenMaleVoiceID");
    s.elevenFemaleVoiceID = json::require<std::string>(j, "elevenFemaleVoiceID");
    s.voiceAutomatic = json::require<bool>(j, "voiceAutomatic");
    s.voiceCostLimitUSD = json::require<double>(j, "voiceCostLimitUSD");
    s.soundGate = json::require<bool>(j, "soundGate");
    s.soundGateStrictness = json::require<std::int64_t>(j, "soundGateStrictness");
    s.remoteToken = json::require<std::string>(j, "remoteToken");
    s.onlineAccess = json::require<bool>(j, "onlineAccess");
    s.guestNet = json::require<GuestNetSettings>(j, "guestNet");
    s.testFilesFolder = json::require<std::string>(j, "testFilesFolder");
    s.testVideoFolder = json::require<std::string>(j, "testVideoFolder");
    s.testReturnInputKind = json::require<std::string>(j, "testReturnInputKind");
    s.interfaceOutput = json::require<InterfaceOutputSettings>(j, "interfaceOutput");
    s.videoSprecher = json::require<VideoSprecherSettings>(j, "videoSprecher");
    s.claudeBalanceUSD = json::require<double>(j, "claudeBalanceUSD");
    s.claudeBalanceSetAt = json::require<double>(j, "claudeBalanceSetAt");
    s.claudeBalanceSpentBase = json::require<double>(j, "claudeBalanceSpentBase");
}

} // namespace kelvane
