/*
 * Pins down how AppSettings behaves as a stored record: its defaults, its JSON form, equality and
 * a few derived values. Most tests start from a default record, change a few fields and then
 * compare either the encoded JSON or the record decoded from it. Encoding leaves out three unset
 * optional keys, while decoding is strict about required ones, so both directions have to agree on
 * which keys may be absent.
 */
#include "core/settings/AppSettings.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/util/AppPaths.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(AppSettings, DefaultRecordEncodesToAllButTheThreeOptionalKeys)
{
    JSON j = json::encode(AppSettings{});
    // Counted against fieldCount rather than a literal, so a field that is declared but not
    // encoded shows up here. A further optional field that is omitted while unset changes both the
    // 3 and the key list below.
    EXPECT_EQ(j.size(), AppSettings::fieldCount - 3);
    for (const char* key : {"audioInputDeviceUID", "replayFile", "elevenLabsVoiceSettings"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(j["languages"].size(), Language::defaults().size());
    EXPECT_EQ(j["pronunciations"], JSON::parse(R"({"Walther":"Walter"})"));
    EXPECT_EQ(j["speed"], JSON::parse(R"({"concise":"off","catchUpMaxRate":1.15,"catchUpStartBacklog":0.5,
        "maxSpeechSeconds":0.0,"provisionalText":false})"));
    EXPECT_EQ(j["interfaceOutput"]["channels"], "1/2");
    EXPECT_EQ(j["videoSprecher"]["ausschnitt"], JSON::parse(R"({"x":0.0,"y":0.0,"b":100.0,"h":100.0})"));
    EXPECT_EQ(j["guestNet"]["mode"], "interface");
    EXPECT_EQ(j["lookahead"]["regieEffort"], "low");
    EXPECT_EQ(j["voiceBaseTempo"], JSON::parse(R"({"mac":1.05,"apple":1.12,"eleven":1.03})"));
}

TEST(AppSettings, EncodeDecodeRoundTripIncludingOptionals)
{
    AppSettings s;
    // An empty string is a set value, not an absent one, so it has to come back as "" and not as
    // nullopt.
    s.audioInputDeviceUID = "";
    s.replayFile = "/tmp/predigt.m4a";
    s.elevenLabsVoiceSettings = ElevenVoiceSettings{0.5, std::nullopt, 0.2, true, 1.1};
    s.pronunciationsByLanguage["en"]["Gott"] = "God";
    s.interfaceOutput.extras.push_back(InterfaceLine::make("original", InterfaceChannels::make(3, true), -6));
    EXPECT_EQ(json::decode<AppSettings>(json::encode(s)), s);
}

TEST(AppSettings, OnlyTheTranslatorDependsOnTheEdition)
{
    AppSettings kanzelfunk = AppSettings::forEdition(true);
    AppSettings church = AppSettings::forEdition(false);
    EXPECT_EQ(kanzelfunk.translatorEngine, "konto");
    EXPECT_EQ(church.translatorEngine, "claude");
    // With the one expected difference levelled out, whole-record equality proves that no other
    // default varies with the edition.
    kanzelfunk.translatorEngine = church.translatorEngine;
    EXPECT_EQ(kanzelfunk, church);
}

TEST(AppSettings, MapOrderDoesNotMatterButLanguageOrderDoes)
{
    AppSettings a, b;
    a.voiceRules["en"] = {{"male", "mac"}, {"speaker", "clone"}};
    b.voiceRules["en"] = {{"speaker", "clone"}, {"male", "mac"}};
    EXPECT_EQ(a, b);
    // Languages form an ordered list, so swapping the first two makes the records unequal,
    // although the voice rules above matched in either insertion order.
    std::swap(b.languages[0], b.languages[1]);
    EXPECT_NE(a, b);
}

TEST(AppSettings, StrictDecodeNamesTheKey)
{
    JSON j = json::encode(AppSettings{});
    j.erase("claudeModel");
    try {
        json::decode<AppSettings>(j);
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.path(), "claudeModel");
    }
    // An explicit null in an optional key reads as unset, whereas the missing required key above
    // raises a DecodeError carrying its path.
    j = json::encode(AppSettings{});
    j["replayFile"] = nullptr;
    EXPECT_FALSE(json::decode<AppSettings>(j).replayFile);
}

TEST(AppSettings, RecordingFolderExpandsTheHomeTilde)
{
    const std::filesystem::path home = AppPaths::current().home;
    AppSettings s;
    EXPECT_EQ(s.recordingFolderPath(), home / "Music" / "KelvaneLive");
    s.recordingFolder = "/srv/aufnahmen";
    EXPECT_EQ(s.recordingFolderPath(), std::filesystem::path("/srv/aufnahmen"));
}

TEST(AppSettings, RemoteTokensAreFreshHexOf24Digits)
{
    std::string a = AppSettings::makeRemoteToken();
    std::string b = AppSettings::makeRemoteToken();
    EXPECT_EQ(a.size(), 24u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
