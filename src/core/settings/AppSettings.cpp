/*
 * Ties the application's settings record to its JSON form and answers small questions about it.
 * One table of key and member pairs drives both directions: to_json uses it to write a record, and
 * from_json builds a whole new record from it before replacing the target. Defaults come from the
 * member initializers, where the translator engine is worked out by asking the edition. The
 * lookups for secret keys and transports work on the constant lists of the struct and touch no
 * instance, so they can be called without a settings record.
 */
#include "core/settings/AppSettings.hpp"

#include <algorithm>

#include "core/edition/Edition.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace {

// Each setting needs an entry here: a member without one would be neither written nor read, and
// would be lost on a round trip through JSON while operator== still compares it. The 86 entries
// match fieldCount, so both change together. The quoted key is what stands in stored files and
// need not equal the member: "technikPassword" maps to technicianPassword and "videoSprecher" to
// videoSpeaker. Changing such a key cuts the link to values already stored under the old one.
constexpr auto appSettingsFields = std::make_tuple(
    json::field("languages", &AppSettings::languages), json::field("port", &AppSettings::port),
    json::field("httpsPort", &AppSettings::httpsPort), json::field("publicAddress", &AppSettings::publicAddress),
    json::field("technikPassword", &AppSettings::technicianPassword),
    json::field("adminPassword", &AppSettings::adminPassword), json::field("controlToken", &AppSettings::controlToken),
    json::field("adminToken", &AppSettings::adminToken), json::field("readToken", &AppSettings::readToken),
    json::field("translatorEngine", &AppSettings::translatorEngine),
    json::field("claudeModel", &AppSettings::claudeModel),
    json::field("translationTimeout", &AppSettings::translationTimeout),
    json::field("offlineFallback", &AppSettings::offlineFallback),
    json::field("audioInputDeviceUID", &AppSettings::audioInputDeviceUID),
    json::field("audioInputChannel", &AppSettings::audioInputChannel),
    json::field("replayFile", &AppSettings::replayFile), json::field("audioInputKind", &AppSettings::audioInputKind),
    json::field("ndiSourceName", &AppSettings::ndiSourceName),
    json::field("sourceLanguageAuto", &AppSettings::sourceLanguageAuto),
    json::field("sourceDefaultsVersion", &AppSettings::sourceDefaultsVersion),
    json::field("languageDefaultsVersion", &AppSettings::languageDefaultsVersion),
    json::field("propresenterEnabled", &AppSettings::propresenterEnabled),
    json::field("propresenterHost", &AppSettings::propresenterHost),
    json::field("propresenterPort", &AppSettings::propresenterPort),
    json::field("propresenterSceneAutomation", &AppSettings::propresenterSceneAutomation),
    json::field("propresenterSpeakerAutomation", &AppSettings::propresenterSpeakerAutomation),
    json::field("propresenterAutoContext", &AppSettings::propresenterAutoContext),
    json::field("propresenterPrepareVerses", &AppSettings::propresenterPrepareVerses),
    json::field("hlsSegmentSeconds", &AppSettings::hlsSegmentSeconds),
    json::field("maxConcurrentTranslations", &AppSettings::maxConcurrentTranslations),
    json::field("audioBacklogSkipSeconds", &AppSettings::audioBacklogSkipSeconds),
    json::field("speed", &AppSettings::speed), json::field("lookahead", &AppSettings::lookahead),
    json::field("idleStreamStopSeconds", &AppSettings::idleStreamStopSeconds),
    json::field("textStopSeconds", &AppSettings::textStopSeconds),
    json::field("recordingEnabled", &AppSettings::recordingEnabled),
    json::field("recordingFolder", &AppSettings::recordingFolder),
    json::field("retentionDays", &AppSettings::retentionDays),
    json::field("resourceYellowFreeMB", &AppSettings::resourceYellowFreeMB),
    json::field("resourceRedFreeMB", &AppSettings::resourceRedFreeMB),
    json::field("hintsForToday", &AppSettings::hintsForToday),
    json::field("sourceLanguage", &AppSettings::sourceLanguage),
    json::field("whisperModel", &AppSettings::whisperModel),
    json::field("silenceWarningSeconds", &AppSettings::silenceWarningSeconds),
    json::field("inputGainDb", &AppSettings::inputGainDb),
    json::field("translateClauses", &AppSettings::translateClauses),
    json::field("fillerFilter", &AppSettings::fillerFilter),
    json::field("pronunciations", &AppSettings::pronunciations),
    json::field("pronunciationsByLanguage", &AppSettings::pronunciationsByLanguage),
    json::field("audioTransport", &AppSettings::audioTransport),
    json::field("elevenLabsVoiceID", &AppSettings::elevenLabsVoiceID),
    json::field("elevenLabsShownVoices", &AppSettings::elevenLabsShownVoices),
    json::field("elevenLabsAppleFallback", &AppSettings::elevenLabsAppleFallback),
    json::field("elevenLabsVoiceSettings", &AppSettings::elevenLabsVoiceSettings),
    json::field("elevenLabsModel", &AppSettings::elevenLabsModel),
    json::field("voiceBaseTempo", &AppSettings::voiceBaseTempo),
    json::field("speakerDetection", &AppSettings::speakerDetection),
    json::field("cloneVoiceID", &AppSettings::cloneVoiceID),
    json::field("contextSentences", &AppSettings::contextSentences),
    json::field("translationTopic", &AppSettings::translationTopic),
    json::field("resourceYellowPercent", &AppSettings::resourceYellowPercent),
    json::field("resourceRedPercent", &AppSettings::resourceRedPercent),
    json::field("maxClone", &AppSettings::maxClone), json::field("maxCloneYellow", &AppSettings::maxCloneYellow),
    json::field("cloneOrder", &AppSettings::cloneOrder), json::field("voiceRules", &AppSettings::voiceRules),
    json::field("macVoiceMale", &AppSettings::macVoiceMale),
    json::field("macVoiceFemale", &AppSettings::macVoiceFemale),
    json::field("macVoiceDefaultsVersion", &AppSettings::macVoiceDefaultsVersion),
    json::field("elevenMaleVoiceID", &AppSettings::elevenMaleVoiceID),
    json::field("elevenFemaleVoiceID", &AppSettings::elevenFemaleVoiceID),
    json::field("voiceAutomatic", &AppSettings::voiceAutomatic),
    json::field("voiceCostLimitUSD", &AppSettings::voiceCostLimitUSD),
    json::field("soundGate", &AppSettings::soundGate),
    json::field("soundGateStrictness", &AppSettings::soundGateStrictness),
    json::field("remoteToken", &AppSettings::remoteToken), json::field("onlineAccess", &AppSettings::onlineAccess),
    json::field("guestNet", &AppSettings::guestNet), json::field("testFilesFolder", &AppSettings::testFilesFolder),
    json::field("testVideoFolder", &AppSettings::testVideoFolder),
    json::field("testReturnInputKind", &AppSettings::testReturnInputKind),
    json::field("interfaceOutput", &AppSettings::interfaceOutput),
    json::field("videoSprecher", &AppSettings::videoSpeaker),
    json::field("claudeBalanceUSD", &AppSettings::claudeBalanceUSD),
    json::field("claudeBalanceSetAt", &AppSettings::claudeBalanceSetAt),
    json::field("claudeBalanceSpentBase", &AppSettings::claudeBalanceSpentBase));

} // namespace

// Runs whenever a record is default-constructed, since the member initializer of translatorEngine
// calls it. Being defined here, it keeps Edition.hpp out of the header.
std::string AppSettings::defaultTranslatorEngine() { return Edition::standardTranslator(); }

AppSettings AppSettings::forEdition(bool kanzelfunk)
{
    AppSettings s;
    // The constructor has already filled in the engine from standardTranslator(), so this
    // overwrite is what makes the result follow the argument.
    s.translatorEngine = Edition::standardTranslatorFor(kanzelfunk);
    return s;
}

// The expansion happens on each call and is not written back, so recordingFolder, and with it the
// JSON, keeps a value such as "~/Music/KelvaneLive" with its tilde.
std::filesystem::path AppSettings::recordingFolderPath() const { return AppPaths::expandTilde(recordingFolder); }

// Expects the JSON key, not the C++ member name: "technikPassword" is found, "technicianPassword"
// is not. The comparison is exact, including case.
bool AppSettings::isSecretKey(std::string_view key)
{
    return std::find(secretKeys.begin(), secretKeys.end(), key) != secretKeys.end();
}

// "hls-fast" passes; "HLS" and the empty string do not, as nothing is trimmed or lower-cased
// before the comparison.
bool AppSettings::isAudioTransport(std::string_view value)
{
    return std::find(audioTransports.begin(), audioTransports.end(), value) != audioTransports.end();
}

// Draws a new value at each call and stores nothing; the caller has to keep it in remoteToken, or
// the next call yields a different token.
std::string AppSettings::makeRemoteToken() { return randomHexToken(12); }

void to_json(JSON& j, const AppSettings& s) { json::putFields(j, s, appSettingsFields); }
// The record is replaced as a whole: the assignment runs only after readFields has returned, so if
// that throws, s keeps its former content.
void from_json(const JSON& j, AppSettings& s) { s = json::readFields(j, appSettingsFields); }

} // namespace kelvane
