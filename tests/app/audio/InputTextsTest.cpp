// The input page's entries and texts and its listen-in block, as tables.

#include "app/audio/InputTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace InputTexts;

// Checks the functions that turn input settings, device and NDI lists, languages, download state
// and listen-in status into the German texts and tags of the input page. The tests pass plain
// values in and compare finished results, so no engine, window or sound device takes part.
// Language names come from a function handed in as an argument; here it knows four codes and
// returns an empty name for others. Entry lists are mostly reduced to their texts, so that one
// comparison covers number, order and wording. The Tempo object carries state from one call to the
// next, so its steps depend on their order.
std::string testName(const std::string& code)
{
    if (code == "de") return "Deutsch";
    if (code == "en") return "Englisch";
    if (code == "fr") return "Französisch";
    if (code == "ar") return "Arabisch";
    return "";
}

// Leaves out the tags and the standard flag; a test that depends on those reads them from the
// entry itself.
std::vector<std::string> texts(const std::vector<Entry>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.text);
    return out;
}

TEST(InputTexts, KindsInTheirOrderAndAnUnknownKindLaidOutAsDevice)
{
    EXPECT_EQ(texts(kinds()), (std::vector<std::string>{"Audiogerät", "NDI-Quelle", "Replay-Datei"}));
    EXPECT_EQ(kindForView("ndi"), "ndi");
    EXPECT_EQ(kindForView("replay"), "replay");
    // A kind the page does not know falls back to "device", so a setting with an unknown value
    // still gets a layout.
    EXPECT_EQ(kindForView("kaputt"), "device");
}

TEST(InputTexts, DeviceEntriesStartWithTheDefaultInput)
{
    // The default input is put before the given devices, so the device at position 0 of the
    // argument is entry 1 of the result.
    auto list = deviceEntries({{"a", "Behringer UMC", 8}, {"b", "Mikro", 1}});
    EXPECT_EQ(texts(list),
              (std::vector<std::string>{"Standard-Eingang", "Behringer UMC (8 Kanäle)", "Mikro (1 Kanäle)"}));
    EXPECT_TRUE(list[0].standard);
    EXPECT_EQ(list[0].tag, "");
    EXPECT_EQ(list[1].tag, "a");
    // Without any device the default entry remains, so the picker is not empty.
    EXPECT_EQ(texts(deviceEntries({})), (std::vector<std::string>{"Standard-Eingang"}));
}

TEST(InputTexts, ChannelEntriesCountFromOneAndAreTaggedFromZero)
{
    EXPECT_EQ(channels(1).size(), 1u);
    // A channel count of 0 is raised to 1, which leaves one channel to pick.
    EXPECT_EQ(channels(0).size(), 1u);
    auto eight = channels(8);
    ASSERT_EQ(eight.size(), 8u);
    // The text is one higher than the tag: the eighth entry reads "Kanal 8" and carries "7", the
    // index counted from zero.
    EXPECT_EQ(eight[0].text, "Kanal 1");
    EXPECT_EQ(eight[7].text, "Kanal 8");
    EXPECT_EQ(eight[7].tag, "7");
}

TEST(InputTexts, ASavedNDISourceTheSearchDidNotFindStaysFirstByName)
{
    // The saved name serves as text and tag alike, so the choice survives a search that returned
    // nothing. "Keine gewählt" is absent because a source is chosen.
    auto saved = ndiSources("MISCHER (Programm)", {});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text, "MISCHER (Programm)");
    EXPECT_EQ(saved[0].tag, "MISCHER (Programm)");
    // The second argument decides whether there is a hint here, the first whether it speaks of a
    // search under way or of nothing found yet.
    EXPECT_EQ(ndiHint(false, true), "Noch keine Quelle gefunden.");
    EXPECT_EQ(ndiHint(true, true), "Suche im Netz …");
    EXPECT_EQ(ndiHint(false, false), "");
    auto none = ndiSources("", {{"A", std::nullopt}});
    EXPECT_EQ(texts(none), (std::vector<std::string>{"Keine gewählt", "A"}));
    // A saved source that the search did find appears once, without a second entry for the saved
    // name and without the "Keine gewählt" placeholder.
    auto found = ndiSources("A", {{"A", std::nullopt}, {"B", std::nullopt}});
    EXPECT_EQ(texts(found), (std::vector<std::string>{"A", "B"}));
}

TEST(InputTexts, ReplayFileAndApplyRow)
{
    // The entry shows the last part of the path; the flag beside it tells a chosen file from the
    // placeholder text.
    EXPECT_EQ(replayFileEntry("/tmp/x/predigt.wav"), (File{"predigt.wav", true}));
    EXPECT_EQ(replayFileEntry(""), (File{"Keine Datei gewählt", false}));
    // The first argument wins: with both true the row says "Gespeichert", and the notice about the
    // restart needs the first to be false and the second true.
    EXPECT_EQ(takeover(true, true).art, Takeover::Kind::saved);
    EXPECT_EQ(takeover(true, true).text, "Gespeichert");
    EXPECT_EQ(takeover(false, true).text, "Die laufende Sitzung startet mit dem neuen Eingang neu.");
    EXPECT_EQ(takeover(false, false).art, Takeover::Kind::nothing);
}

TEST(InputTexts, SermonLanguagesSortedByNameWithAutomaticFirstAndTheCurrentOneKept)
{
    // fromRawValue returns an optional that is dereferenced unchecked, so the codes used here must
    // be ones it accepts.
    auto de = *SourceLanguage::fromRawValue("de");
    auto en = *SourceLanguage::fromRawValue("en");
    auto fr = *SourceLanguage::fromRawValue("fr");
    // The offered list holds en and de in that order, and the current fr is not in it. The result
    // adds fr and sorts by the names from testName, behind the automatic entry.
    auto list = sourceLanguages({en, de}, fr, testName);
    EXPECT_EQ(texts(list),
              (std::vector<std::string>{"Automatisch (Deutsch ↔ Englisch)", "Deutsch", "Englisch", "Französisch"}));
    EXPECT_EQ(list[0].tag, "auto");
    // The automatic flag goes before the stored language: fr is passed both times, but its code
    // comes back only when the flag is false.
    EXPECT_EQ(sermonChoice(true, fr), "auto");
    EXPECT_EQ(sermonChoice(false, fr), "fr");
}

TEST(InputTexts, TheHeardLanguagesAreBaseLanguagesOnceEach)
{
    std::vector<SourceLanguage> heard;
    // Built directly from regional codes: de-DE and de-AT share the base language de, so three
    // codes give two names.
    for (const char* code : {"de-DE", "de-AT", "en-US"}) heard.push_back(SourceLanguage{code});
    EXPECT_EQ(audibleText(heard, testName), "Deutsch, Englisch");
    EXPECT_EQ(audibleText({}, testName), "");
}

TEST(InputTexts, ASermonLanguageThisComputerDoesNotHearPointsToTheModelDownload)
{
    const auto de = SourceLanguage::de();
    const auto en = SourceLanguage::en();
    // Without a Whisper model only English is heard.
    EXPECT_EQ(sermonHint({en}, de, testName),
              "Deutsch hört dieser Computer erst mit einem Whisper-Modell: unten unter „Sprachmodell“ herunterladen.");
    EXPECT_EQ(sermonHint({en}, en, testName), "");
    // The comparison ignores the region: hearing de-DE is enough for de, so no download is
    // suggested.
    EXPECT_EQ(sermonHint({SourceLanguage{"de-DE"}, en}, de, testName), "");
    EXPECT_EQ(sermonHint({}, de, testName), "") << "nothing known yet, nothing said";
}

TEST(InputTexts, TheDownloadsTimeLeftFollowsItsPaceAndStartsAgainWithAnotherDownload)
{
    using D = SpeechModelDownload;
    // Builds one snapshot of a download in which name, fraction and running vary; the optional
    // matches what Tempo::see takes.
    auto at = [](const char* name, double fraction, bool running = true) {
        return std::optional<D>(
            D{.name = name, .fraction = fraction, .running = running, .installed = false, .error = {}});
    };
    Tempo tempo;
    // The first snapshot is just the starting point. A pace needs two of them, so there is no time
    // left to tell yet.
    tempo.see(at("small", 0.10), 100);
    EXPECT_EQ(tempo.rest(100), std::nullopt);
    tempo.see(at("small", 0.20), 110);
    // ASSERT rather than EXPECT, because the next check dereferences the optional.
    ASSERT_TRUE(tempo.rest(110));
    // 10 % in 10 s: 80 % take 80 s more.
    EXPECT_DOUBLE_EQ(*tempo.rest(110), 80);
    tempo.see(at("base", 0.01), 111);
    EXPECT_EQ(tempo.rest(111), std::nullopt) << "another model measures anew";
    // A download that no longer runs has no time left, although its fraction rose from 0.01 to 0.5
    // since the last snapshot.
    tempo.see(at("base", 0.5, false), 120);
    EXPECT_EQ(tempo.rest(120), std::nullopt);
    // Both units round up: 12 s becomes the next multiple of five, 15, while 80 stays. At 90 s the
    // text has changed to minutes, 1.5 becoming 2, and 601 s is just over ten minutes and becomes
    // 11.
    EXPECT_EQ(restText(12), "noch etwa 15 s");
    EXPECT_EQ(restText(80), "noch etwa 80 s");
    EXPECT_EQ(restText(90), "noch etwa 2 min");
    EXPECT_EQ(restText(601), "noch etwa 11 min");
}

TEST(InputTexts, TheSilenceHintComesAtTenSecondsInWholeSeconds)
{
    // Before any sound no signal is claimed, and the empty meter agrees.
    EXPECT_EQ(signal(0, false), (Signal{false, "Noch kein Signal am Eingang."}));
    // From ten seconds on the second argument no longer matters: the result equals that of
    // signal(10) below.
    EXPECT_EQ(signal(10, false), (Signal{true, "Seit 10 s kein Signal am Eingang."}));
    EXPECT_EQ(signal(9.9), (Signal{false, "Signal liegt an."}));
    EXPECT_EQ(signal(10), (Signal{true, "Seit 10 s kein Signal am Eingang."}));
    // Seconds are cut off, not rounded, so 10.7 still reads 10 and 12.1 reads 12.
    EXPECT_EQ(signal(10.7), (Signal{true, "Seit 10 s kein Signal am Eingang."}));
    EXPECT_EQ(signal(12.1).text, "Seit 12 s kein Signal am Eingang.");
}

TEST(InputTexts, ListenInSubtitleSymbolPercentAndWarnings)
{
    // The number format is passed in, so the decimal comma in "0,15" does not depend on the locale
    // of the machine running the test.
    const auto de = NumberFormat::german();
    ListenStatus l;
    l.on = true;
    l.source = "input";
    l.output = "Kopfhörer";
    auto r = listening(l, {}, "device", de);
    EXPECT_EQ(r.subtitle, "Ausgabe: Kopfhörer · ca. 0,15 s verzögert");
    EXPECT_EQ(r.symbol, "headphones.circle.fill");
    EXPECT_EQ(r.notice, Listening::Notice::no);

    LaneStatus en;
    en.code = "en";
    en.name = "Englisch";
    ListenStatus voice;
    voice.on = true;
    voice.source = "en";
    auto v = listening(voice, {en}, "device", de);
    // Listening is on, but to a voice: onInput follows the source and not the on flag alone, and
    // the symbol loses its filled circle.
    EXPECT_FALSE(v.onInput);
    EXPECT_EQ(v.symbol, "headphones");
    EXPECT_EQ(v.subtitle,
              "Gerade läuft die Stimme Englisch (Status › Stimmen live). Einschalten wechselt auf den Eingang.");
    // No lane has the code uk, so the text falls back to the code in place of a name.
    voice.source = "uk";
    EXPECT_EQ(listening(voice, {en}, "device", de).subtitle,
              "Gerade läuft die Stimme uk (Status › Stimmen live). Einschalten wechselt auf den Eingang.");

    // The percentage is rounded: 0.126 gives 12.6 and is shown as 13.
    for (auto [volume, text] :
         std::vector<std::pair<double, std::string>>{{0.8, "80 %"}, {0, "0 %"}, {0.126, "13 %"}}) {
        ListenStatus s;
        s.volume = volume;
        EXPECT_EQ(listening(s, {}, "device", de).percent, text);
    }

    // No output is named, so it could be a loudspeaker. With a device as input that brings the
    // feedback notice; with NDI as input it does not.
    ListenStatus unknown;
    unknown.on = true;
    auto warn = listening(unknown, {}, "device", de);
    EXPECT_EQ(warn.notice, Listening::Notice::feedback);
    EXPECT_EQ(warn.subtitle,
              "Hört den Eingang über die Standard-Ausgabe des Computers (Kopfhörer). Aus beim Sitzungsende.");
    EXPECT_EQ(listening(unknown, {}, "ndi", de).notice, Listening::Notice::no);
    // The status's own feedbackRisk brings the notice even for an NDI input, where the unnamed
    // output alone did not.
    unknown.feedbackRisk = true;
    EXPECT_EQ(listening(unknown, {}, "ndi", de).notice, Listening::Notice::feedback);

    ListenStatus failed;
    failed.error = "Ausgabe nicht verfügbar";
    auto e = listening(failed, {}, "device", de);
    EXPECT_EQ(e.notice, Listening::Notice::error);
    EXPECT_EQ(e.noticeText, "Ausgabe nicht verfügbar");
}

TEST(InputTexts, TheSpeechModelRowFollowsThePickTheDownloadAndTheSetting)
{
    using D = SpeechModelDownload;
    const D running{.name = "small", .fraction = 0.427, .running = true, .installed = false, .error = {}};
    const D done{.name = "tiny", .fraction = 1, .running = false, .installed = true, .error = {}};
    const D failed{.name = "small", .fraction = 0.1, .running = false, .installed = false, .error = "Hub weg"};
    // Copied from the running download, so it keeps the name and the 0.427 that the "abgebrochen
    // bei 42 %" text needs.
    D cancelled = running;
    cancelled.running = false;
    cancelled.cancelled = true;
    // Has a name but no progress set, so the row expects a text without a percentage and no bar.
    D interrupted;
    interrupted.name = "base";
    interrupted.interrupted = true;
    // One row holds the arguments of a speechModelRow call and the result expected from it; what
    // is printed when a check fails.
    struct Case {
        const char* what;
        std::optional<D> download;
        std::optional<std::string> configured, chosen;
        std::string refused;
        int index;
        bool running, bar;
        double fraction;
        std::string text, failure;
    };
    // The index shows the order of precedence: the pick, then the download's model, then the
    // setting, then the standard at 1. With small loading and tiny configured it is 3; picking
    // base makes it 2. A name not offered also ends at 1. The percentage is cut off, so 0.427
    // reads 42 %.
    const std::vector<Case> cases{
        {"nothing asked, nothing named: the standard", std::nullopt, std::nullopt, std::nullopt, "", 1, false, false, 0,
         "", ""},
        {"the setting", std::nullopt, "tiny", std::nullopt, "", 0, false, false, 0, "", ""},
        {"a setting of base stays base", std::nullopt, "base", std::nullopt, "", 2, false, false, 0, "", ""},
        {"a setting of base-q8_0", std::nullopt, "base-q8_0", std::nullopt, "", 1, false, false, 0, "", ""},
        {"a name not offered", std::nullopt, "medium", std::nullopt, "", 1, false, false, 0, "", ""},
        {"before the first go", D{}, "tiny", std::nullopt, "", 0, false, false, 0, "", ""},
        {"under way", running, "tiny", std::nullopt, "", 3, true, true, 0.427,
         "Sprachmodell small wird geladen: 42 % von 466 MB", ""},
        {"the pick wins", running, "tiny", "base", "", 2, true, true, 0.427,
         "Sprachmodell small wird geladen: 42 % von 466 MB", ""},
        {"installed", done, "tiny", std::nullopt, "", 0, false, true, 1,
         "Sprachmodell tiny installiert, gilt ab dem nächsten Start des Zuhörens", ""},
        {"failed", failed, "base", std::nullopt, "", 3, false, true, 0.1, "", "Hub weg"},
        {"refused", running, std::nullopt, "tiny", "Sprachmodell small wird gerade geladen", 0, true, true, 0.427,
         "Sprachmodell small wird geladen: 42 % von 466 MB", "Sprachmodell small wird gerade geladen"},
        {"cancelled", cancelled, "base", std::nullopt, "", 3, false, true, 0.427,
         "Download von Sprachmodell small abgebrochen bei 42 %; „Fortsetzen“ lädt den Rest", ""},
        {"left by an earlier run", interrupted, std::nullopt, std::nullopt, "", 2, false, false, 0,
         "Download von Sprachmodell base wurde unterbrochen; „Fortsetzen“ lädt den Rest", ""},
    };
    for (const auto& c : cases) {
        const auto z = speechModelRow(c.download, c.configured, c.chosen, c.refused);
        // The four options are the same in every case; the state moves the index, not the list.
        EXPECT_EQ(texts(z.options),
                  (std::vector<std::string>{"tiny (75 MB, schnell, ungenauer)", "base-q8_0 (80 MB, Standard)",
                                            "base (142 MB, gleich genau, langsamer)",
                                            "small (466 MB, genauer, braucht mehr Rechenzeit)"}))
            << c.what;
        EXPECT_EQ(z.index, c.index) << c.what;
        EXPECT_EQ(z.running, c.running) << c.what;
        EXPECT_EQ(z.bar, c.bar) << c.what;
        EXPECT_DOUBLE_EQ(z.fraction, c.fraction) << c.what;
        EXPECT_EQ(z.text, c.text) << c.what;
        EXPECT_EQ(z.error, c.failure) << c.what;
        // A stopped download goes on from where it stopped.
        EXPECT_EQ(z.button, c.download && (c.download->cancelled || c.download->interrupted) ? "Fortsetzen" : "")
            << c.what;
    }
    // The time left comes beside the percentage.
    EXPECT_EQ(speechModelRow(running, std::nullopt, std::nullopt, "", 130).text,
              "Sprachmodell small wird geladen: 42 % von 466 MB \u00b7 noch etwa 3 min");
    // Ties the positions used as index above to the model tags: reordering the list would make the
    // same index select another model.
    EXPECT_EQ(sprachmodelle()[1].tag, "base-q8_0");
    EXPECT_EQ(sprachmodelle()[3].tag, "small");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
