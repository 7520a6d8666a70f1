/*
 * Builds populated status records for the tests and checks how a record is turned into JSON and
 * back. The smaller builders feed the larger ones: the sample cue goes into the lookahead record,
 * and that one, with the language rows and other samples, goes into the session record.
 * expectCoding takes a filled record and its key names, grouped by what the decoder does when a
 * key is absent. It leans on the samples: an optional or tolerant field that already equals its
 * absent or default form makes the check fail.
 */
#pragma once

// Fully filled status records (every optional present) and a check of a record's JSON keys.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/SessionInfo.hpp"
#include "core/util/JSON.hpp"

namespace kelvane::test {

// Only the code varies, so rows made for several codes share the name, the voice and the numbers.
inline LanguageStatus sampleLanguageStatus(const std::string& code = "en")
{
    LanguageStatus row(code, "English", false, true, true, 12, 30, 1.5, 2.25, "Daniel (Premium)");
    row = row.withRuntime(true, 61.04, 125.0, true).withVoicePaid(false);
    row.translator = "Apple (offline)";
    row.onDevice = "installed";
    return row;
}

inline Cue sampleCue()
{
    Cue cue(7, Cue::Kind::verse, Cue::Level::sure, {Cue::Candidate("L1", "a", "Joh 3,16", std::nullopt, 0.9)},
            "Stelle genannt", 41, Cue::Source::passage, 1.7e9, 0.4);
    cue.when = "in_s";
    cue.inS = 3;
    cue.hide = "nach_lesen";
    cue.hideIn = 2;
    return cue;
}

inline ProPresenterStatus sampleProPresenterStatus()
{
    ProPresenterStatus s;
    s.connected = true;
    s.host = "192.168.1.20";
    s.port = 50001;
    s.playlistName = "Sonntag";
    s.presentationName = "Lesung";
    s.slideIndex = 3;
    s.slideText = "Denn also hat Gott die Welt geliebt";
    s.slideSource = SlideTextSource::bible;
    s.slideConfidence = 0.75;
    s.slideReferences = {"Joh 3,16"};
    s.preparedCount = 40;
    s.preparedVerses = 12;
    s.lastContextUpdate = 1.7e9;
    s.autoScene = Scene::reading;
    s.autoSpeakerID = "pfarrer";
    s.manualOverride = true;
    s.lastError = "HTTP 503";
    // The values go in by position: a member added or moved in ScreenState shifts what each of
    // them fills, and where the types still convert the compiler says nothing.
    s.screen = ScreenState{"Lesung",    "AB12-CD",
                           3,           "Verse 1",
                           "Denn also", SlideTextSource::ocr,
                           0.81,        {"Joh 3,16"},
                           false,       ScreenMatch::make("e1", RunningOrderKind::verse, "t1", "Joh 3", 0.7, "Text"),
                           1.7e9};
    s.countdown = CountdownState{"Beginn", 90, true, "timer", 1.7e9};
    s.timerNames = {"Beginn", "Predigt"};
    return s;
}

inline LookaheadStatus sampleLookaheadStatus()
{
    LookaheadStatus s;
    s.enabled = true;
    s.model = "claude-haiku-5-5";
    s.runningOrder = 9;
    s.verse = 3;
    s.names = 2;
    s.active = true;
    s.available = true;
    s.calls = 14;
    s.errors = 1;
    s.usd = 0.12;
    s.avgLatencyMs = 850;
    s.estimateUSD = 0.4;
    s.estimateCalls = 60;
    s.promptTokens = 1200;
    s.cues = 5;
    s.lastCue = sampleCue();
    s.cueDirector = true;
    s.cueDirectorModel = "claude-sonnet-5-5";
    s.cueDirectorEffort = "low";
    s.cueDirectorCalls = 4;
    s.cueDirectorErrors = 0;
    s.cueDirectorTruncated = 1;
    s.cueDirectorUSD = 0.3;
    s.cueDirectorAvgLatencyMs = 4200;
    s.cueDirectorEstimateUSD = 1.1;
    s.paused = true;
    s.pausedSince = 1.7e9;
    s.pausedFrom = "admin";
    return s;
}

inline ElevenCreditsStatus sampleElevenCreditsStatus()
{
    ElevenCreditsStatus s;
    s.known = true;
    s.used = 2500;
    s.limit = 100000;
    s.left = 97400;
    s.resetUnix = 1'760'000'000;
    s.tier = "creator";
    s.fetchedAt = 1.7e9;
    s.error = "nicht erreichbar";
    s.paidLanguages = 2;
    s.paidCodes = {"en", "fr"};
    // These figures are literals but fit one another, so change them together: 1500.5 credits a
    // minute at 0.00022 USD make 0.33 USD, 97400 left last 64.9 minutes, and 750.3 credits for one
    // of the two languages last 129.8 minutes.
    s.creditsPerMinute = 1500.5;
    s.usdPerMinute = 0.33;
    s.rateSource = "measured";
    s.measuredMinutes = 4.5;
    s.minutesLeft = 64.9;
    s.perLanguageCreditsPerMinute = 750.3;
    s.minutesLeftPerLanguage = 129.8;
    s.creditsPerCharacter = 1.2;
    s.calibrated = true;
    s.calibrationCharacters = 4000;
    s.usdPerCredit = 0.00022;
    // Taken from the program's own code instead of a literal; its arguments repeat the tier and
    // the limit set above and have to follow them.
    s.priceSource = ElevenPricing::source("creator", 100000);
    return s;
}

inline VoiceDirectorStatus sampleVoiceDirectorStatus()
{
    VoiceDirectorStatus s;
    s.mode = "guest";
    s.automatic = false;
    s.state = "speaker";
    s.detected = "✓ Redner erkannt: Gast";
    s.speakerID = "gast";
    s.speakerName = "Gast";
    s.gender = "female";
    s.sound = "Sprache 0.9";
    s.dropped = 2;
    s.passed = 40;
    s.costPerMinute = 0.042;
    s.sessionUSD = 1.25;
    s.costBlocked = false;
    s.macVoices = "bereit";
    s.macSeconds = 120.5;
    s.macRatio = 0.12;
    s.languages = {VoiceLangStatus{"en", "English", "Daniel", false, 4, true}};
    s.cards = {VoiceDirectorCard{"gast", "Gast", true, "female", true, "/api/speakers/gast/photo?v=3"}};
    return s;
}

inline InterfaceOutputStatus sampleInterfaceOutputStatus()
{
    InterfaceOutputStatus s;
    s.enabled = true;
    s.language = "en";
    s.languageName = "English";
    s.deviceUID = "usb-1";
    s.deviceName = "Scarlett 4i4";
    s.channels = "1/2";
    s.channelsTitle = "1/2 (Stereo)";
    s.gainDb = -3;
    s.state = InterfaceOutputStatus::State::running;
    s.stateText = "läuft";
    s.deviceChannels = 4;
    s.latency = 0.4;
    s.latencyFromStream = 0.3;
    s.deviceLatency = 0.012;
    s.underruns = 2;
    s.error = "Gerät fehlt";
    s.extras = std::vector<InterfaceLine>{InterfaceLine::make("original", InterfaceChannels::stereo, 0)};
    return s;
}

inline SessionInfo sampleSessionInfo(std::size_t languageCount = 3)
{
    std::vector<LanguageStatus> rows;
    // The codes become l0, l1, l2 and so on, which keeps the rows apart; a count of 0 gives a
    // session without languages.
    for (std::size_t i = 0; i < languageCount; ++i) rows.push_back(sampleLanguageStatus("l" + std::to_string(i)));
    SessionInfo s(true, false, Scene::sermon, SourceLanguage::en(), rows, 42, 3600.5,
                  "Gottesdienst Sonntag, 3. März 2024, 10:00", "Claude", ResourceLevel::yellow, 0.25,
                  "Gnade sei mit euch.", true, 37.5, 812.25, 9000);
    s.hints = "Taufe";
    s.audioInputName = "USB Audio, Kanal 1";
    s.audioInputKind = "ndi";
    s.sceneSource = "auto";
    s.sourceAuto = true;
    s.propresenter = sampleProPresenterStatus();
    s.lookahead = sampleLookaheadStatus();
    s.tokenUsage = TokenUsageSummary{120000, 1.5, 8000, 0.1, 320};
    s.voiceUsage = TokenUsageSummary{50000, 4, 2000, 0.2, 80};
    s.voiceWarning = "Stimme gedrosselt";
    s.elevenCredits = sampleElevenCreditsStatus();
    s.audioTransport = "hls-fast";
    s.speaker = SpeakerStatus{"auto", "p1", "Pfarrer", true, "bereit", {{"p1", "Pfarrer", true}}, {{"p1", 0.8}}};
    s.voice = sampleVoiceDirectorStatus();
    s.listen = ListenStatus{true, 0.8, "Kopfhörer", false, "kein Gerät", "en"};
    s.lanes = std::vector<LaneStatus>{{"en", "English", "Daniel", true, 4, 1, 0.8, 2, true, 1}};
    s.online = OnlineStatus{true, "online", 3, "", "https://live.example.org"};
    GuestNetStatus guest;
    guest.enabled = true;
    guest.active = true;
    guest.interface = "en1";
    guest.address = "10.20.0.5";
    guest.url = "http://10.20.0.5:8080";
    guest.networks = {"10.20.0.0/24"};
    guest.phonesGuest = 9;
    s.guestNet = guest;
    s.testPlayer = TestPlayerStatus{"t1", "predigt.m4a", 12.3, 300.1, false, false};
    s.interfaceOutput = sampleInterfaceOutputStatus();
    s.recognizer = RecognizerStatus{"", "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen"};
    s.testTranslations = 3;
    // This download is running at 0.5 and has no error, while modelDownload below is stopped at
    // 0.25 with one, so the record holds both forms of the optional error.
    s.onDeviceTranslation =
        OnDeviceTranslatorStatus{"Apple (offline)",
                                 {"google/flan-t5-base"},
                                 "google/flan-t5-base",
                                 "Übersetzungsmodell kaputt",
                                 SpeechModelDownload{"google/flan-t5-base", 0.5, true, false, std::nullopt}};
    s.visitorScene = Scene::song;
    // Designated initializers have to keep the order in which the struct declares its members; C++
    // rejects another order.
    s.modelDownload = SpeechModelDownload{.name = "small",
                                          .fraction = 0.25,
                                          .running = false,
                                          .installed = false,
                                          .error = "Hugging Face (http://127.0.0.1:9) nicht erreichbar"};
    s.speechModel = "base";
    s.systemHints = {"Kein Ton vom Eingang: Mikrofon entfernt"};
    return s;
}

// Reads the names at the top level without going into nested objects; the set makes the comparison
// independent of the order in which they were written.
inline std::set<std::string> keysOf(const JSON& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// A fully filled record: writes exactly these keys, reads back equal; each required key
// missing or null fails naming that key; each optional key missing or null reads as absent;
// each tolerant key is always written and, missing, reads as its default.
template <class T> void expectCoding(const T& filled, const std::vector<std::string>& required,
                                     const std::vector<std::string>& optional,
                                     const std::vector<std::string>& tolerant = {})
{
    // Encoded once and not changed afterwards: each case below erases or nulls a key in its own
    // copy, so no case sees another's damage.
    JSON encoded = json::encode(filled);
    std::set<std::string> expected(required.begin(), required.end());
    expected.insert(optional.begin(), optional.end());
    expected.insert(tolerant.begin(), tolerant.end());
    // Tolerant keys are tried missing but not null. A decoding error would leave the function
    // here, and EXPECT_NE demands a sample value different from the default: a flag that defaults
    // to false has to be true in the filled record.
    for (const auto& key : tolerant) {
        JSON missing = encoded;
        missing.erase(key);
        const T decoded = json::decode<T>(missing);
        EXPECT_TRUE(json::encode(decoded).contains(key)) << key;
        EXPECT_NE(decoded, filled) << key;
    }
    EXPECT_EQ(keysOf(encoded), expected);
    // Goes through text, not just through the JSON object, so a number such as 61.04 must also
    // survive being printed and parsed.
    EXPECT_EQ(json::decode<T>(json::parse(json::dump(encoded))), filled);

    for (const auto& key : required) {
        for (bool asNull : {false, true}) {
            JSON broken = encoded;
            if (asNull)
                broken[key] = nullptr;
            else
                broken.erase(key);
            try {
                // The result is dropped because the exception is what counts. Reaching the next
                // line records a failure without stopping, so the remaining keys are still tried;
                // an exception of another type is not caught here.
                json::decode<T>(broken);
                ADD_FAILURE() << "decoded without " << key;
            } catch (const DecodeError& e) {
                // The record is the root, so the path in the error is the bare key.
                EXPECT_EQ(e.path(), key);
            }
        }
    }
    // Missing and null have to decode to equal records, and writing such a record must drop the
    // key instead of writing null. The last comparison shows that the sample had a value there: an
    // empty optional in filled would make decoded equal to it.
    for (const auto& key : optional) {
        JSON missing = encoded;
        missing.erase(key);
        JSON null = encoded;
        null[key] = nullptr;
        T decoded = json::decode<T>(missing);
        EXPECT_EQ(json::decode<T>(null), decoded) << key;
        EXPECT_FALSE(json::encode(decoded).contains(key)) << key;
        EXPECT_NE(decoded, filled) << key;
    }
}

} // namespace kelvane::test
