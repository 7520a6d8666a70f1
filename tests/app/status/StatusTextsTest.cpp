// The decisions of the live and status pages, as tables: texts, colours and which parts show.

#include "app/status/StatusTexts.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "app/base/LiveTexts.hpp"
#include "app/status/QRCode.hpp"
#include "core/pipeline/RuntimeFormat.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Row = LiveTexts::SentenceRowView;
// The two formats differ in the decimal sign and the grouping of thousands. Some tests below
// declare a local en for a language, which hides the constant of that name within them.
const NumberFormat de = NumberFormat::german();
const NumberFormat en = NumberFormat::english();

// The times are seconds on one common scale: the delay of a language is its entry in at minus
// speechEnd. A missing speechEnd or a missing entry means that no delay can be given.
LiveSentence sentence(std::optional<double> speechEnd, std::map<std::string, double> at,
                      std::map<std::string, std::string> translations = {{"en", "Hello"}}, bool failed = false,
                      bool quote = false)
{
    LiveSentence s;
    s.seq = 7;
    s.text = "Hallo";
    s.translations = std::move(translations);
    s.translatedAt = std::move(at);
    s.speechEnd = speechEnd;
    s.failed = failed;
    s.isQuote = quote;
    return s;
}

TEST(SentenceRow, DelayBadgeColourFollowsTheExactDelayAndRoundsToOneDigit)
{
    struct Case {
        double delay;
        std::string text;
        Tone tone;
    };
    // Text and colour part ways near the limits: 1.999 reads "2,0 s" yet is green, and 3.99 reads
    // "4,0 s" yet is orange, since the limits 2.0 and 4.0 are compared before rounding. A
    // translation that is ready before the speech ends gives a negative delay, shown as zero.
    for (const auto& c : std::vector<Case>{{-0.3, "0,0 s", Tone::green},
                                           {1.96, "2,0 s", Tone::green},
                                           {1.999, "2,0 s", Tone::green},
                                           {2.0, "2,0 s", Tone::orange},
                                           {3.99, "4,0 s", Tone::orange},
                                           {4.0, "4,0 s", Tone::red},
                                           {12.34, "12,3 s", Tone::red}}) {
        // With 100 as the end of speech, the sums for 2.0 and 4.0 are exact in floating point, so
        // these two cases hit the limits themselves.
        auto row = LiveTexts::sentenceRow(sentence(100.0, {{"en", 100.0 + c.delay}}), "en", de);
        EXPECT_EQ(row.delayKind, Row::Delay::badge) << c.delay;
        EXPECT_EQ(row.delay, c.text) << c.delay;
        EXPECT_EQ(row.delayTone, c.tone) << c.delay;
        EXPECT_EQ(row.delayTooltip, "Sprachende bis Übersetzung");
    }
    // The number format changes the decimal sign and nothing else about the badge.
    EXPECT_EQ(LiveTexts::sentenceRow(sentence(100.0, {{"en", 102.4}}), "en", en).delay, "2.4 s");
}

TEST(SentenceRow, TranslationFailureAndWaitingMarks)
{
    struct Case {
        std::map<std::string, std::string> translations;
        bool failed;
        Row::Translation kind;
        std::string text;
        Tone tone;
    };
    // A text in the language asked for wins over the failed flag. A French text does not help an
    // English row: with the flag set it counts as failed. With neither text nor failure the row
    // waits.
    const std::vector<Case> cases{
        {{{"en", "Hello"}}, true, Row::Translation::text, "Hello", Tone::primary},
        {{{"fr", "Bonjour"}}, true, Row::Translation::failed, "Übersetzung fehlgeschlagen", Tone::orange},
        {{}, false, Row::Translation::waiting, "\u2026", Tone::tertiary},
    };
    for (const auto& c : cases) {
        auto row = LiveTexts::sentenceRow(sentence(std::nullopt, {}, c.translations, c.failed), "en", de);
        EXPECT_EQ(row.translationKind, c.kind);
        EXPECT_EQ(row.translation, c.text);
        EXPECT_EQ(row.translationTone, c.tone);
    }
}

// The test translator's marked source text carries no delay badge, which would pass it off as
// a translation, but a mark; the other languages of the sentence keep theirs.
TEST(SentenceRow, TheTestTranslatorsTextIsMarkedNotTimed)
{
    auto s = sentence(100.0, {{"en", 100.5}, {"fr", 100.5}}, {{"en", "[en] Hallo"}, {"fr", "Bonjour"}});
    // Both languages have the same time, 0.5 s after the speech, so membership in this set is the
    // one thing that separates the mark from a green badge.
    s.untranslated = {"en"};
    const auto marked = LiveTexts::sentenceRow(s, "en", de);
    EXPECT_EQ(marked.translationKind, Row::Translation::untranslated);
    EXPECT_EQ(marked.translation, "[en] Hallo");
    EXPECT_EQ(marked.translationTone, Tone::orange);
    EXPECT_EQ(marked.delayKind, Row::Delay::untranslated);
    EXPECT_EQ(marked.delay, "nicht übersetzt");
    EXPECT_EQ(marked.delayTone, Tone::orange);
    EXPECT_EQ(marked.delayTooltip,
              "Testübersetzung: kein Übersetzer verfügbar, die Leser sehen den markierten Ausgangstext");
    // The mark belongs to a language, not to the sentence: for French the same sentence still
    // gives an ordinary text and its badge.
    const auto real = LiveTexts::sentenceRow(s, "fr", de);
    EXPECT_EQ(real.translationKind, Row::Translation::text);
    EXPECT_EQ(real.delayKind, Row::Delay::badge);
    EXPECT_EQ(real.delayTone, Tone::green);
}

TEST(SentenceRow, QuoteMarkOnlyWithoutADelay)
{
    // This quotation has both times, so its delay of 11 - 10 = 1 s is shown and the quote mark
    // gives way.
    auto withDelay = LiveTexts::sentenceRow(sentence(10.0, {{"en", 11.0}}, {{"en", "x"}}, false, true), "en", de);
    EXPECT_EQ(withDelay.delayKind, Row::Delay::badge);
    // Without an end of speech no delay can be worked out, and the place goes to the quote mark.
    auto noEnd = LiveTexts::sentenceRow(sentence(std::nullopt, {{"en", 11.0}}, {{"en", "x"}}, false, true), "en", de);
    EXPECT_EQ(noEnd.delayKind, Row::Delay::quote);
    EXPECT_EQ(noEnd.delayTooltip, "Bibelzitat, Übersetzung aus dem Bibeltext");
    // The one time known is for French. It must not be borrowed for the English row, which
    // therefore shows the quote mark as well.
    auto otherLanguage = LiveTexts::sentenceRow(sentence(10.0, {{"fr", 11.0}}, {}, false, true), "en", de);
    EXPECT_EQ(otherLanguage.delayKind, Row::Delay::quote);
    // The same missing end of speech without a quotation: a dash, so that the column is not left
    // blank.
    auto plain = LiveTexts::sentenceRow(sentence(std::nullopt, {{"en", 11.0}}), "en", de);
    EXPECT_EQ(plain.delayKind, Row::Delay::none);
    EXPECT_EQ(plain.delay, "\u2013");
    // Switching to a language without translation: waiting and no delay.
    auto switched = LiveTexts::sentenceRow(sentence(10.0, {{"en", 11.0}}), "uk", de);
    EXPECT_EQ(switched.translation, "\u2026");
    EXPECT_EQ(switched.delayKind, Row::Delay::none);
}

TEST(LivePage, PartialTailCountsUserPerceivedCharacters)
{
    // Exactly 160 characters still fit, and the text comes back without an ellipsis.
    const std::string exact(160, 'a');
    EXPECT_EQ(LiveTexts::partialTail(exact), exact);
    // 161: the first character goes, then everything up to the first space of the rest.
    const std::string words = "x" + std::string(50, 'b') + " " + std::string(109, 'c');
    ASSERT_EQ(words.size(), 161u);
    EXPECT_EQ(LiveTexts::partialTail(words), "\u2026 " + std::string(109, 'c'));
    // Without any space there is no word boundary to move to, so the last 160 characters are kept
    // in full instead of everything being dropped.
    const std::string solid(300, 'z');
    EXPECT_EQ(LiveTexts::partialTail(solid), "\u2026 " + std::string(160, 'z'));
    // "ä" as a + U+0308 is one character: 160 of them are shown whole, 161 are cut.
    std::string combining;
    // Each round adds one visible character made of two code points and three bytes. Counting
    // bytes would see 480 here and cut a text that fits.
    for (int i = 0; i < 160; ++i) combining += "a\u0308";
    EXPECT_EQ(LiveTexts::partialTail(combining), combining);
    // The leading e and its accent count as one character and go together. Cutting between code
    // points would leave a stray accent at the front.
    EXPECT_EQ(LiveTexts::partialTail("e\u0301" + combining), "\u2026 " + combining);
}

TEST(StatusPage, RecognitionHintOnlyForAProblem)
{
    // No recognizer entry and a recognizer without a problem both give no hint; the first may
    // simply mean that nothing has been reported.
    EXPECT_EQ(StatusTexts::recognitionHint(std::nullopt), std::nullopt);
    EXPECT_EQ(StatusTexts::recognitionHint(RecognizerStatus{"Whisper base", std::nullopt}), std::nullopt);
    // The message about the missing model is recognised by its form: the code "de" is taken from
    // it and upper-cased, and the part about the file gives way to the download.
    auto hint = StatusTexts::recognitionHint(
        RecognizerStatus{"", "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen"});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->title, "Keine Spracherkennung: es wird nichts erkannt und nichts übersetzt");
    // No copying by hand: the way to the window's download.
    EXPECT_EQ(hint->text, "Kein Sprachmodell für DE: auf der Seite „Eingang“ unter „Sprachmodell“ herunterladen, dann "
                          "die Sitzung neu starten.");
    EXPECT_TRUE(hint->toModel);
    // Any other problem keeps its own words and gets the restart advice appended. A download would
    // not be the known remedy, so there is no way to the model page.
    auto other = StatusTexts::recognitionHint(RecognizerStatus{"", "Whisper-Modell beschädigt"});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text, "Whisper-Modell beschädigt, dann die Sitzung neu starten.");
    EXPECT_FALSE(other->toModel);
}

TEST(LivePage, ALiveServiceWithoutSignalIsNoGreenLive)
{
    // A replay that ended, a microphone pulled out: the status page's silence shows here too.
    auto bar = LiveTexts::controlBar(true, false, true, 16.4);
    EXPECT_EQ(bar.dot, Tone::orange);
    EXPECT_EQ(bar.title, "Live – seit 16 s kein Signal");
    // At 9.9 s the bar is still a plain green one, so that pauses between sentences do not raise a
    // warning.
    EXPECT_EQ(LiveTexts::controlBar(true, false, true, 9.9).dot, Tone::green);
    EXPECT_EQ(LiveTexts::controlBar(true, false, true, 9.9).title, "Live");
    // A pause or a missing recognizer says its own.
    EXPECT_EQ(LiveTexts::controlBar(true, true, true, 30).title, "Pause");
    EXPECT_EQ(LiveTexts::controlBar(true, false, false, 30).dot, Tone::red);
    EXPECT_EQ(LiveTexts::controlBar(false, false, true, 30).title, "Keine Sitzung");
}

TEST(LivePage, ControlBarPartialLineAndHeaders)
{
    struct Case {
        bool live, paused, recognizes;
        Tone dot;
        std::string title;
        bool start, pause, resume, stop;
    };
    // Without a live session the two other flags have no effect: the first three cases give the
    // same grey bar with nothing but a start button. In a live session stopping is possible
    // throughout, and pausing and resuming exclude each other.
    for (const auto& c :
         std::vector<Case>{{false, false, true, Tone::grey, "Keine Sitzung", true, false, false, false},
                           {false, true, true, Tone::grey, "Keine Sitzung", true, false, false, false},
                           {false, false, false, Tone::grey, "Keine Sitzung", true, false, false, false},
                           {true, false, true, Tone::green, "Live", false, true, false, true},
                           {true, false, false, Tone::red, "Live – keine Spracherkennung", false, true, false, true},
                           {true, true, true, Tone::yellow, "Pause", false, false, true, true}}) {
        // The seconds of silence are left out, and the bar then treats the signal as present.
        auto bar = LiveTexts::controlBar(c.live, c.paused, c.recognizes);
        EXPECT_EQ(bar.dot, c.dot);
        EXPECT_EQ(bar.title, c.title);
        EXPECT_EQ(bar.showStart, c.start);
        EXPECT_EQ(bar.showPause, c.pause);
        EXPECT_EQ(bar.showResume, c.resume);
        EXPECT_EQ(bar.showStop, c.stop);
        // Scenes follow the live flag alone, so they can still be changed during a pause.
        EXPECT_EQ(bar.sceneEnabled, c.live);
    }
    // The second field marks a line that is a placeholder and not recognised speech. Text that has
    // arrived clears it.
    EXPECT_EQ(LiveTexts::partialLine("", false),
              (LiveTexts::PartialLine{"Zwischenstand erscheint hier, sobald die Sitzung läuft.", true}));
    EXPECT_EQ(LiveTexts::partialLine("", true), (LiveTexts::PartialLine{"\u2026", true}));
    EXPECT_EQ(LiveTexts::partialLine("und dann", true), (LiveTexts::PartialLine{"und dann", false}));
    const std::optional<std::string> missing = "Sprachmodell für de fehlt: ggml-base.bin in /d/models ablegen";
    // A problem is news and not a placeholder, so the mark is false. The text is taken over as
    // given; the rewording to the download hint is not done by this function.
    EXPECT_EQ(LiveTexts::partialLine("", true, missing),
              (LiveTexts::PartialLine{"Es wird nichts erkannt: " + *missing, false}));
    // Before a session starts, a missing model is not mentioned here: nothing would be recognised
    // in any case.
    EXPECT_EQ(LiveTexts::partialLine("", false, missing),
              (LiveTexts::PartialLine{"Zwischenstand erscheint hier, sobald die Sitzung läuft.", true}));
    EXPECT_EQ(LiveTexts::sourceLine("de"), "Quellsprache: DE");
    EXPECT_EQ(LiveTexts::listHeader("en"), "Erkannt (EN)");
    EXPECT_EQ(LiveTexts::meanDelay(std::nullopt, de), "Ø \u2013 s");
    EXPECT_EQ(LiveTexts::meanDelay(2.4, de), "Ø 2,4 s");
    // The order is binding, since the page model turns a position into a scene: 0 is the sermon
    // and 6 the pause.
    auto scenes = LiveTexts::sceneChoices();
    ASSERT_EQ(scenes.size(), 7u);
    EXPECT_EQ(scenes.front().label, "Predigt");
    EXPECT_EQ(scenes[5].label, "Fürbitten");
    EXPECT_EQ(scenes.back().scene, Scene::pause);
}

TEST(LivePage, ControlChoicesLeaveOutTheSermonLanguage)
{
    // Audio and active are false for each of these, so a language is offered for control even when
    // nothing runs for it.
    auto lang = [](std::string code, std::string name) {
        return LanguageStatus(code, name, false, false, false, 0, 0, std::nullopt, std::nullopt, "");
    };
    using C = LiveTexts::Choice;
    // An empty list and a list with nothing but the source both fall back to English, so the
    // choice is not left empty.
    EXPECT_EQ(LiveTexts::controlChoices({}, "de"), (std::vector<C>{{"Englisch", "en"}}));
    EXPECT_EQ(LiveTexts::controlChoices({lang("de", "Deutsch")}, "de"), (std::vector<C>{{"Englisch", "en"}}));
    // The order and the names of the status are kept: here English is "English" from the status,
    // not the fallback's "Englisch".
    EXPECT_EQ(LiveTexts::controlChoices({lang("de", "Deutsch"), lang("uk", "Українська"), lang("en", "English")}, "de"),
              (std::vector<C>{{"Українська", "uk"}, {"English", "en"}}));
}

// Status page.

TEST(ServerCard, TitleSecondLineAndButtons)
{
    // The alternative is the address that works from here, different from the configured one in
    // the first two cards.
    AddressHint hint{AddressHint::Severity::warning, "x", std::string("http://192.168.1.5:8080")};
    // With the server off the hint has no effect: no second line, and the admin link is locked
    // since nothing would answer it.
    auto off = StatusTexts::serverCard(false, false, false, "http://kirche.example:8080", hint);
    EXPECT_EQ(off.title, "Server ist aus");
    EXPECT_EQ(off.dot, Tone::grey);
    EXPECT_EQ(off.secondLine, "");
    EXPECT_EQ(off.startStopLabel, "Server starten");
    EXPECT_FALSE(off.adminEnabled);
    EXPECT_EQ(off.copyLabel, "Adresse kopieren");

    // While it runs, the title names the reachable alternative and the second line explains why,
    // giving the domain without its scheme. The third flag stands for a copy just made and changes
    // the button's label.
    auto on = StatusTexts::serverCard(true, false, true, "https://kirche.example", hint);
    EXPECT_EQ(on.title, "Server läuft auf http://192.168.1.5:8080");
    EXPECT_EQ(on.secondLine, "Die Domain zeigt in diesem Netz nicht auf diesen Computer \u2013 hier gilt die IP. Der "
                             "QR-Code bleibt bei kirche.example.");
    EXPECT_EQ(on.copyLabel, "Kopiert");
    EXPECT_EQ(on.startStopLabel, "Server stoppen");
    EXPECT_TRUE(on.adminEnabled);

    // A missing, an empty and an identical alternative all mean that there is nothing to explain,
    // so the title keeps the configured address and the second line stays empty.
    for (auto alternative : {std::optional<std::string>(), std::optional<std::string>(""),
                             std::optional<std::string>("http://192.168.7.20:8080")}) {
        AddressHint same{AddressHint::Severity::warning, "x", alternative};
        auto card = StatusTexts::serverCard(true, true, false, "http://192.168.7.20:8080", same);
        EXPECT_EQ(card.title, "Server läuft auf http://192.168.7.20:8080");
        EXPECT_EQ(card.secondLine, "");
        // The second flag was set for this card: while it is, the start and stop button is locked
        // against a second press.
        EXPECT_FALSE(card.startStopEnabled);
    }
}

TEST(ServerCard, ReloadNotes)
{
    // An absent number means that no server was there to ask. Zero is a real answer, that no phone
    // was connected, and takes the plural.
    EXPECT_EQ(StatusTexts::reloadNote(std::nullopt), "Server ist aus");
    EXPECT_EQ(StatusTexts::reloadNote(1), "1 Handy neu geladen");
    EXPECT_EQ(StatusTexts::reloadNote(0), "0 Handys neu geladen");
    EXPECT_EQ(StatusTexts::reloadNote(12), "12 Handys neu geladen");
}

TEST(AddressList, RowNoteAndDotTable)
{
    AddressEntry domain{"domain", AddressKind::domain, "Domain", "kirche.example", "https", std::nullopt};
    using C = AddressStatus::Case;
    struct Case {
        std::optional<AddressStatus> status;
        bool running;
        Tone dot;
        std::string note;
        Tone noteTone;
    };
    // A stopped server silences even a known good result, since that result is out of date. No
    // status and an unknown one look alike: grey, without a note. Only a wrong IP is orange, as
    // the name does resolve, but to another machine.
    const std::vector<Case> cases{
        {AddressStatus::of(C::reachable), false, Tone::grey, "", Tone::secondary},
        {std::nullopt, true, Tone::grey, "", Tone::secondary},
        {AddressStatus::of(C::unknown), true, Tone::grey, "", Tone::secondary},
        {AddressStatus::of(C::reachable), true, Tone::green, "erreichbar", Tone::secondary},
        {AddressStatus::of(C::noDNS), true, Tone::red, "hier nicht auflösbar", Tone::red},
        {AddressStatus::of(C::noAnswer), true, Tone::red, "keine Antwort", Tone::red},
        {AddressStatus::of(C::noNetwork), true, Tone::red, "kein Netzwerk", Tone::red},
        {AddressStatus::otherIP("10.0.0.9", "192.168.7.20"), true, Tone::orange,
         "löst auf eine andere IP auf (10.0.0.9) \u2013 dieser Computer hat 192.168.7.20", Tone::orange},
    };
    for (const auto& c : cases) {
        std::map<std::string, AddressStatus> statuses;
        // The results are looked up by the entry's id. A case without a status leaves the map
        // empty, which is how an address not yet checked looks.
        if (c.status) statuses["domain"] = *c.status;
        auto row = StatusTexts::addressRow(domain, c.running, statuses, std::nullopt);
        EXPECT_EQ(row.dot, c.dot) << c.note;
        EXPECT_EQ(row.note, c.note);
        EXPECT_EQ(row.noteTone, c.noteTone);
        // The row shows the bare host, while both links carry the scheme; the entry has no port,
        // so none is appended.
        EXPECT_EQ(row.shown, "kirche.example");
        EXPECT_EQ(row.guestURL, "https://kirche.example");
        EXPECT_EQ(row.adminURL, "https://kirche.example/admin");
    }
}

TEST(AddressList, OnlineRowFollowsTheTunnelAndHasNoAdminLink)
{
    AddressEntry online{"online", AddressKind::online, "Online", "live.example", "https", std::nullopt};
    struct Case {
        std::optional<std::string> state;
        Tone dot;
        std::string note;
    };
    // A missing tunnel state counts as a fault, the same as "error" and "unavailable", so a
    // switched-on tunnel that reports nothing does not look healthy.
    for (const auto& c : std::vector<Case>{{"online", Tone::green, "online"},
                                           {"starting", Tone::orange, "verbindet \u2026"},
                                           {"error", Tone::red, "Störung"},
                                           {"unavailable", Tone::red, "Störung"},
                                           {std::nullopt, Tone::red, "Störung"}}) {
        // The server flag is false and there are no check results, yet the row has a colour and a
        // note: this kind follows the tunnel's state alone.
        auto row = StatusTexts::addressRow(online, false, {}, c.state);
        EXPECT_EQ(row.dot, c.dot);
        EXPECT_EQ(row.note, c.note);
        EXPECT_EQ(row.adminURL, "");
        EXPECT_EQ(row.guestURL, "https://live.example");
    }
    // A space makes the host unusable in a URL. Both links are then empty instead of leading to a
    // broken address.
    AddressEntry broken{"ip-x", AddressKind::interface, "WLAN", "bad host", "http", 8080};
    auto row = StatusTexts::addressRow(broken, true, {}, std::nullopt);
    EXPECT_EQ(row.guestURL, "");
    EXPECT_EQ(row.adminURL, "");
}

TEST(AddressList, BannerAndCheckLine)
{
    EXPECT_FALSE(StatusTexts::addressBanner(std::nullopt).shown);
    // A plain http address is shown without its scheme, host and port being enough to type. The
    // https one below keeps its scheme, because leaving it out would hide that difference.
    auto warning = StatusTexts::addressBanner(
        AddressHint{AddressHint::Severity::warning, "Text", std::string("http://192.168.7.20:8080")});
    EXPECT_EQ(warning.tone, Tone::orange);
    EXPECT_EQ(warning.alternativeShown, "192.168.7.20:8080");
    EXPECT_EQ(warning.alternativeAdminURL, "http://192.168.7.20:8080/admin");
    auto https = StatusTexts::addressBanner(
        AddressHint{AddressHint::Severity::warning, "Text", std::string("https://kirche.example")});
    EXPECT_EQ(https.alternativeShown, "https://kirche.example");
    // An error has no other address to offer, so the link is empty and the banner consists of its
    // text in red.
    auto error = StatusTexts::addressBanner(AddressHint{AddressHint::Severity::error, "Kein Netz", std::nullopt});
    EXPECT_TRUE(error.error);
    EXPECT_EQ(error.tone, Tone::red);
    EXPECT_EQ(error.alternativeURL, "");

    // The formatter ignores its argument and returns a fixed time, which keeps the expected text
    // free of the machine's time zone.
    auto time = [](double) { return std::string("10:15:30"); };
    // A running check hides the time of the last one and clears the first flag, although true was
    // passed in. Once it is over, that flag comes through as given, and the time appears if there
    // is one.
    EXPECT_EQ(StatusTexts::checkLine(true, true, 5.0, time), (StatusTexts::CheckLine{false, true, ""}));
    EXPECT_EQ(StatusTexts::checkLine(false, false, 5.0, time),
              (StatusTexts::CheckLine{false, false, "geprüft 10:15:30"}));
    EXPECT_EQ(StatusTexts::checkLine(true, false, std::nullopt, time), (StatusTexts::CheckLine{true, false, ""}));
}

// Languages live.

struct VoicesScene {
    std::vector<LanguageStatus> languages;
    std::vector<LaneStatus> lanes;
    std::map<std::string, LaneLevel> laneLive;
    std::map<std::string, double> startedAt;
    StatusTexts::VoicesLiveInput input(bool live, ListenStatus listen = {})
    {
        StatusTexts::VoicesLiveInput in;
        in.languages = &languages;
        in.sourceCode = "de";
        in.sessionLive = live;
        in.lanes = &lanes;
        in.laneLive = &laneLive;
        in.listen = std::move(listen);
        in.startedAt = &startedAt;
        // The clock stands still at 1000, so a start time is written as 1000 minus the seconds
        // gone by.
        in.now = 1000;
        return in;
    }
};

// Active means that text is running and audio that a voice is offered; one without the other gives
// the mixed rows tested below.
LanguageStatus language(std::string code, bool audio, bool active, std::int64_t readers = 0)
{
    return LanguageStatus(code, "N-" + code, false, audio, active, readers, 0, std::nullopt, std::nullopt, "Anna");
}

// The voice is "Jonas" here and "Anna" in language(), so a text that names Jonas has taken the
// voice from the lane.
LaneStatus lane(std::string code, bool paid, bool ready, double backlog = 0, std::int64_t pending = 0)
{
    LaneStatus l;
    l.code = code;
    l.name = "N-" + code;
    l.voice = "Jonas";
    l.paid = paid;
    l.ready = ready;
    l.backlog = backlog;
    l.pending = pending;
    return l;
}

TEST(VoicesLive, RowsSummaryAndVoicesNowLine)
{
    VoicesScene s;
    auto en = language("en", true, true, 3);
    en.voiceRunning = true;
    auto idleOne = language("fa", false, false);
    auto idleTwo = language("tr", false, false);
    // German is the source and drops out. English, Ukrainian and French have text running and make
    // the three active rows; Persian and Turkish are left for the idle line.
    s.languages = {language("de", true, true), en,      language("uk", false, true),
                   language("fr", true, true), idleOne, idleTwo};
    auto view = StatusTexts::voicesLive(s.input(true));
    ASSERT_EQ(view.active.size(), 3u);
    EXPECT_EQ(view.active[0].code, "en");
    // The two figures have separate sources: the voice count goes by voiceRunning, while the line
    // of voices goes by the lanes, of which there are none yet. That is why one voice is counted
    // and none is named.
    EXPECT_EQ(view.summary, "3 Text \u00b7 1 Stimme");
    EXPECT_EQ(view.voicesNow, "keine Stimme aktiv");
    EXPECT_EQ(view.voicesNowLabel, "Stimmen gerade: keine Stimme aktiv");
    EXPECT_EQ(view.idleLabel, "2 weitere ohne Ton (nur Text) \u00b7 N-fa, N-tr");
    EXPECT_FALSE(view.noSessionHint);

    // Now the other way round: no language reports a running voice, so the count is 0 and takes
    // the plural, yet both lanes are named. Paid adds the cost, not ready adds the start, and an
    // unpaid lane is called locally made.
    s.languages[1].voiceRunning = false;
    s.lanes = {lane("en", true, false), lane("fr", false, true)};
    view = StatusTexts::voicesLive(s.input(true));
    EXPECT_EQ(view.summary, "3 Text \u00b7 0 Stimmen");
    EXPECT_EQ(view.voicesNow, "N-en (Jonas, kostet, startet) \u00b7 N-fr (Jonas, lokal erzeugt)");
    EXPECT_EQ(view.voicesNowTone, Tone::orange);
    // The label joins the entries with commas and the line with middle dots.
    EXPECT_EQ(view.voicesNowLabel, "Stimmen gerade: N-en (Jonas, kostet, startet), N-fr (Jonas, lokal erzeugt)");
}

TEST(VoicesLive, NoSessionShowsTheAlwaysLanguageAndDisablesHeadphones)
{
    VoicesScene s;
    auto en = language("en", false, false);
    // English has neither audio nor text running and is listed because of this flag; Ukrainian is
    // listed because it offers audio. Without a session nothing else would make them active rows.
    en.always = true;
    auto uk = language("uk", true, false);
    s.languages = {en, uk};
    ListenStatus listen;
    listen.on = true;
    listen.source = "uk";
    auto view = StatusTexts::voicesLive(s.input(false, listen));
    EXPECT_EQ(view.summary, "");
    EXPECT_TRUE(view.noSessionHint);
    ASSERT_EQ(view.active.size(), 2u);
    // The rows are there, but their text state is empty: with no session there is nothing running
    // to report.
    EXPECT_EQ(view.active[0].code, "en");
    EXPECT_EQ(view.active[0].textState, "");
    EXPECT_FALSE(view.active[0].voiceBlock);
    // Only the language listened to can still switch listening off.
    EXPECT_TRUE(view.active[1].headphonesEnabled);
    EXPECT_EQ(view.active[1].headphonesLabel, "Reinhören am Computer aus");
    // The same scene without listening: the button is locked, and its help names the missing
    // session as the reason.
    view = StatusTexts::voicesLive(s.input(false));
    EXPECT_FALSE(view.active[1].headphonesEnabled);
    EXPECT_EQ(view.active[1].headphonesHelp, "Erst die Sitzung starten, dann reinhören");
    EXPECT_EQ(view.active[1].headphonesLabel, "Am Computer reinhören: N-uk");
}

TEST(VoicesLive, ListenerFigureAndHelp)
{
    struct Case {
        std::int64_t listeners, admin, interface;
        std::string text;
        std::string help;
    };
    // The admin part shows its number, the interface part shows presence: 2 still reads "+1
    // Interface". When both occur, as in the first case, the help explains the interface only.
    const std::vector<Case> cases{
        {3, 1, 1, "3 +1 Admin +1 Interface",
         "Handys, die hören; dazu der Ausgang zum Audio-Interface (Seite Ausgang), hält die Stimme am Laufen"},
        {3, 2, 0, "3 +2 Admin",
         "Handys, die hören; dazu Admin-Reinhören (Browser oder Computer), hält die Stimme am Laufen"},
        {0, 0, 2, "0 +1 Interface",
         "Handys, die hören; dazu der Ausgang zum Audio-Interface (Seite Ausgang), hält die Stimme am Laufen"},
        {4, 0, 0, "4", "Handys, die hören"},
    };
    for (const auto& c : cases) {
        VoicesScene s;
        s.languages = {language("en", true, true)};
        // No lane is set up in this scene. The listener figure comes from the live levels alone,
        // looked up by the language's code.
        s.laneLive["en"] = LaneLevel{"en", 0.5, 0, 0, c.listeners, c.admin, c.interface};
        auto row = StatusTexts::voicesLive(s.input(true)).active.at(0);
        EXPECT_EQ(row.listeners, c.text);
        EXPECT_EQ(row.listenersHelp, c.help);
    }
}

TEST(VoicesLive, CountdownsAndBacklog)
{
    struct Countdown {
        double seconds;
        std::string text;
    };
    // Seconds are rounded up, so that a countdown does not reach zero early: 42.3 gives 43, and
    // 119.2 gives 120 and so "2:00 min". From an hour on the seconds are dropped: 3725 s are 1 h 2
    // min 5 s, shown as "1:02 h". A time already past stays at zero.
    for (const auto& c : std::vector<Countdown>{
             {42.3, "43 s"}, {119.2, "2:00 min"}, {125, "2:05 min"}, {3725, "1:02 h"}, {-3, "0 s"}}) {
        EXPECT_EQ(RuntimeFormat::countdown(c.seconds), c.text);
        VoicesScene s;
        auto en = language("en", true, true);
        // Both countdowns get the same value, which shows that text and voice use the same wording
        // of the time.
        en.textStopIn = c.seconds;
        en.voiceStopIn = c.seconds;
        s.languages = {en};
        s.lanes = {lane("en", false, true)};
        auto row = StatusTexts::voicesLive(s.input(true)).active.at(0);
        EXPECT_EQ(row.textState, "Keine Leser \u2013 Text stoppt in " + c.text);
        EXPECT_EQ(row.textStateTone, Tone::orange);
        EXPECT_EQ(row.voiceState, "Keine Hörer \u2013 Stimme stoppt in " + c.text);
        EXPECT_TRUE(row.voiceStateStrong);
    }
    struct Backlog {
        double backlog;
        std::int64_t pending;
        std::string text;
        Tone tone;
    };
    // A backlog is worth showing from 0.5 s. Below that it shows only while something is pending,
    // which is what separates the first two cases. At 6.0 s it turns orange.
    for (const auto& c : std::vector<Backlog>{{0.4, 0, "", Tone::secondary},
                                              {0.4, 1, "Rückstand 0,4 s", Tone::secondary},
                                              {0.5, 0, "Rückstand 0,5 s", Tone::secondary},
                                              {6.0, 0, "Rückstand 6,0 s", Tone::orange}}) {
        VoicesScene s;
        s.languages = {language("en", true, true)};
        s.lanes = {lane("en", false, true, c.backlog, c.pending)};
        auto row = StatusTexts::voicesLive(s.input(true)).active.at(0);
        EXPECT_EQ(row.voiceState, c.text);
        EXPECT_EQ(row.voiceStateTone, c.tone);
        EXPECT_EQ(row.textState, "Text läuft");
    }
}

TEST(StatusPage, EachLanguageSaysWhoTranslatesItAndWhetherItWouldWorkWithoutANetwork)
{
    struct Case {
        std::optional<std::string> translator, onDevice;
        std::string text;
    };
    // The line has two independent halves, and the separator appears only with both. The
    // translator "Apple (offline)" is described by its place, on this computer, instead of by its
    // name. For the third case just the way to get the model is left.
    for (const auto& c :
         std::vector<Case>{{std::nullopt, std::nullopt, ""},
                           {"Claude", std::nullopt, "übersetzt von Claude"},
                           {"Apple (offline)", "installed", "übersetzt auf diesem Computer \u00b7 ohne Netz: bereit"},
                           {std::nullopt, "downloadable", "ohne Netz: Modell laden"},
                           {"Attrappe", "unsupported", "übersetzt von Attrappe \u00b7 ohne Netz: nicht möglich"}}) {
        VoicesScene s;
        auto fr = language("fr", true, true);
        fr.translator = c.translator;
        fr.onDevice = c.onDevice;
        s.languages = {fr};
        EXPECT_EQ(StatusTexts::voicesLive(s.input(true)).active.at(0).translation, c.text);
    }
}

TEST(StatusPage, TranslationHintWhileALanguageGetsOnlyTheTestTranslatorsText)
{
    auto en = language("en", true, true);
    auto fr = language("fr", false, true);
    auto uk = language("uk", false, true);
    // The translated field is still unset for all three. That is not the same as false, so a
    // status that does not say anything about it raises no alarm.
    EXPECT_EQ(StatusTexts::translationHint({en, fr, uk}, true), std::nullopt) << "nothing said yet";
    en.translated = false;
    fr.translated = true;
    uk.translated = false;
    // The same languages without a live service: nobody is reading, so there is nothing to warn
    // about.
    EXPECT_EQ(StatusTexts::translationHint({en, fr, uk}, false), std::nullopt) << "no service";
    const auto hint = StatusTexts::translationHint({en, fr, uk}, true);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->title, "Keine echte Übersetzung");
    // French is really translated and stays out. The others are listed by upper-cased code in the
    // order of the status.
    EXPECT_EQ(hint->languages, "EN, UK");
    EXPECT_EQ(hint->text, "Die Leser sehen nur den markierten Ausgangstext.\nEN, UK: Claude nicht erreichbar. Den "
                          "Claude-Schlüssel in den Einstellungen und die Netzverbindung prüfen.")
        << "no cause known: the key's and network's advice";
}

TEST(StatusPage, TranslationHintNamesEachLanguagesOwnCause)
{
    const std::string heldBack = "auf diesem Computer zurückgehalten, das Modell ist unsicher. Es übersetzt wieder, "
                                 "sobald es sicher ist.";
    const std::string noModel =
        "kein Modell auf diesem Computer schreibt diese Sprache. Übersetzt nur mit Claude-Schlüssel und Netz.";
    const std::string noTranslator =
        "kein Übersetzer eingestellt. Den Claude-Schlüssel in den Einstellungen eintragen.";
    const std::string unavailable =
        "Claude nicht erreichbar. Den Claude-Schlüssel in den Einstellungen und die Netzverbindung prüfen.";
    struct Case {
        std::vector<std::pair<std::string, std::optional<std::string>>> untranslated;
        std::string codes;
        std::vector<std::string> lines;
    };
    // The list of codes keeps the languages' order, the lines follow the order of the causes. In
    // the last case a missing cause and the unknown "somethingNew" share one line with the advice
    // on key and network, so a cause this program does not know still gets a usable text.
    const Case cases[] = {
        {{{"en", "heldBack"}}, "EN", {"EN: " + heldBack}},
        {{{"es", "noModel"}, {"uk", "noModel"}}, "ES, UK", {"ES, UK: " + noModel}},
        {{{"en", "noTranslator"}}, "EN", {"EN: " + noTranslator}},
        {{{"fr", "unavailable"}}, "FR", {"FR: " + unavailable}},
        // No key, a model on this computer: what it holds back, what it cannot write, each
        // said once in a fixed order whatever the languages' order.
        {{{"uk", "noModel"}, {"en", "heldBack"}, {"es", "noModel"}, {"fr", "heldBack"}},
         "UK, EN, ES, FR",
         {"EN, FR: " + heldBack, "UK, ES: " + noModel}},
        {{{"en", "heldBack"}, {"fr", std::nullopt}, {"es", "somethingNew"}},
         "EN, FR, ES",
         {"EN: " + heldBack, "FR, ES: " + unavailable}},
    };
    for (const auto& c : cases) {
        // The source goes first, marked as translated, and must show up in neither the codes nor
        // the lines.
        std::vector<LanguageStatus> rows{language("de", true, true)};
        rows.front().translated = true;
        for (const auto& [code, cause] : c.untranslated) {
            auto row = language(code, false, true);
            row.translated = false;
            row.untranslatedCause = cause;
            rows.push_back(row);
        }
        // The expected text is one fixed sentence and then a line for each cause, each on a line
        // of its own and without a trailing break.
        std::string text = "Die Leser sehen nur den markierten Ausgangstext.";
        for (const auto& line : c.lines) text += "\n" + line;
        const auto hint = StatusTexts::translationHint(rows, true);
        ASSERT_TRUE(hint) << c.codes;
        EXPECT_EQ(hint->languages, c.codes);
        EXPECT_EQ(hint->text, text) << c.codes;
        EXPECT_EQ(hint->text.find("Claude-Schlüssel in den Einstellungen eintragen und"), std::string::npos);
    }
}

TEST(VoicesLive, StartingTextWhileJustStartedAndNoVoiceBlockWithoutAudio)
{
    VoicesScene s;
    s.languages = {language("en", true, true), language("uk", false, true)};
    // This lane has a backlog of 2.0 s from the start, enough to be shown, so the two checks
    // differ only by the time since the start.
    s.lanes = {lane("en", true, true, 2.0)};
    ListenStatus listen;
    listen.on = true;
    listen.source = "en";
    // Ten seconds after the start the starting text takes the place of the backlog. As the lane is
    // paid and this computer is listening, the cost is added to it.
    s.startedAt["en"] = 1000 - 10;
    auto row = StatusTexts::voicesLive(s.input(true, listen)).active.at(0);
    EXPECT_EQ(row.voiceState,
              "Stimme startet \u2026 erste Sätze in einigen Sekunden \u00b7 kostet, solange du reinhörst");
    EXPECT_EQ(row.voiceStateTone, Tone::orange);
    EXPECT_EQ(row.costLine, "kostet \u00b7 Jonas");
    EXPECT_TRUE(row.meter);
    EXPECT_EQ(row.headphonesHelp, "Am Computer hören aus");
    // After 25 s the starting phase is over and the same lane reports its backlog; the cost then
    // remains in its own line.
    s.startedAt["en"] = 1000 - 25;
    row = StatusTexts::voicesLive(s.input(true, listen)).active.at(0);
    EXPECT_EQ(row.voiceState, "Rückstand 2,0 s");
    // Ukrainian has text but no audio, so there is no voice block and no meter, whatever the
    // listening state is.
    auto uk = StatusTexts::voicesLive(s.input(true, listen)).active.at(1);
    EXPECT_FALSE(uk.voiceBlock);
    EXPECT_FALSE(uk.meter);
}

// Figures and credits.

TEST(Figures, FormatsAndWords)
{
    // The paused flag is set but the session is not live, and "keine" wins: a pause needs a
    // session to interrupt.
    auto f = StatusTexts::figures(0, 0, false, true, Scene::pause, ResourceLevel::green, 0, 0, 0);
    EXPECT_EQ(f.readers, "0");
    EXPECT_EQ(f.session, "keine");
    EXPECT_EQ(f.scene, "Pause");
    EXPECT_EQ(f.level, "grün");
    EXPECT_EQ(f.levelDot, Tone::green);
    EXPECT_EQ(f.memory, "0 MB");
    // The reader figure has no grouping, unlike the credits. The processor share may pass 100 and
    // is not capped, and memory is rounded to whole megabytes: 1536.4 to 1536, 12.6 to 13.
    f = StatusTexts::figures(12345, 3, true, true, Scene::intercessions, ResourceLevel::yellow, 200.0, 1536.4, 12.6);
    EXPECT_EQ(f.readers, "12345");
    EXPECT_EQ(f.session, "Pause");
    EXPECT_EQ(f.scene, "Fürbitten");
    EXPECT_EQ(f.level, "gelb");
    EXPECT_EQ(f.cpu, "200 %");
    EXPECT_EQ(f.memory, "1536 MB");
    EXPECT_EQ(f.freeMemory, "13 MB");
    f = StatusTexts::figures(1, 1, true, false, Scene::sermon, ResourceLevel::red, 12.6, 0, 0);
    EXPECT_EQ(f.session, "Live");
    EXPECT_EQ(f.cpu, "13 %");
    EXPECT_EQ(f.levelDot, Tone::red);
}

TEST(Credits, CountAndMinutesTexts)
{
    // German groups with U+202F, a narrow space at which a line does not break, so the number
    // cannot be torn apart in a narrow card. Three digits need no group.
    EXPECT_EQ(StatusTexts::countText(12345, de), "12\u202f345");
    EXPECT_EQ(StatusTexts::countText(12345, en), "12,345");
    EXPECT_EQ(StatusTexts::countText(999, de), "999");
    EXPECT_EQ(StatusTexts::countText(1234567, de), "1\u202f234\u202f567");
    struct Case {
        double minutes;
        std::string text;
    };
    // The unit is chosen before rounding: 119.6 is below 120 and stays in minutes, although it
    // reads "120 min", the same length as "2 h". Hours are split after rounding: 179.6 becomes 180
    // and so "3 h", not "2 h 60 min". A whole hour leaves its minutes out.
    for (const auto& c : std::vector<Case>{{0.4, "unter 1 min"},
                                           {45.4, "45 min"},
                                           {9.96, "10 min"},
                                           {119.6, "120 min"},
                                           {120, "2 h"},
                                           {125, "2 h 5 min"},
                                           {179.6, "3 h"},
                                           {200, "3 h 20 min"}})
        EXPECT_EQ(StatusTexts::minutesText(c.minutes), c.text) << c.minutes;
}

TEST(Credits, ModesColoursAndLines)
{
    // Nothing has been heard from the account yet: a dash instead of a number, since 0 would claim
    // that the credits are used up.
    ElevenCreditsStatus never;
    auto c = StatusTexts::credits(never, de);
    EXPECT_EQ(c, (StatusTexts::Credits{"Credits \u2013", "", Tone::secondary, false, "", "", Tone::secondary}));
    // With no figures to show, the error is the main message and is orange.
    never.error = "Konto nicht erreichbar";
    c = StatusTexts::credits(never, de);
    EXPECT_EQ(c.error, "Konto nicht erreichbar");
    EXPECT_EQ(c.errorTone, Tone::orange);

    ElevenCreditsStatus perLanguage;
    perLanguage.known = true;
    perLanguage.left = 12345;
    perLanguage.minutesLeftPerLanguage = 200;
    // Here the figures are known, so an error merely says that they may be old and takes the quiet
    // colour.
    perLanguage.error = "alt";
    c = StatusTexts::credits(perLanguage, de);
    EXPECT_EQ(c.headline, "12\u202f345 Credits übrig");
    // No paid language is running, so there is no consumption to divide by. The reach is given for
    // one language, 200 minutes as 3 h 20 min, and the rate is left out.
    EXPECT_EQ(c.reach, "reicht \u2248 3 h 20 min je Sprache");
    EXPECT_EQ(c.reachTone, Tone::secondary);
    EXPECT_EQ(c.rate, "");
    EXPECT_EQ(c.errorTone, Tone::secondary);

    struct Case {
        double minutes;
        std::int64_t paid;
        Tone tone;
        bool strong;
        std::string reach;
    };
    // The shorter the reach, the louder the line: quiet at 45.4 minutes, orange and strong at 25,
    // red at 9.96, even though that reads as 10 min.
    for (const auto& k :
         std::vector<Case>{{45.4, 1, Tone::secondary, false, "reicht \u2248 45 min bei jetzigem Verbrauch"},
                           {25, 1, Tone::orange, true, "reicht \u2248 25 min bei jetzigem Verbrauch"},
                           {9.96, 2, Tone::red, true, "reicht \u2248 10 min bei jetzigem Verbrauch"},
                           {0.4, 3, Tone::red, true, "reicht \u2248 unter 1 min bei jetzigem Verbrauch"}}) {
        ElevenCreditsStatus s;
        s.known = true;
        s.left = 1700;
        s.paidLanguages = k.paid;
        s.creditsPerMinute = 37.6;
        s.minutesLeft = k.minutes;
        // Set to a far larger value that must not appear: as soon as minutesLeft is known, the
        // reach at the present rate takes precedence.
        s.minutesLeftPerLanguage = 500;
        c = StatusTexts::credits(s, de);
        EXPECT_EQ(c.reach, k.reach);
        EXPECT_EQ(c.reachTone, k.tone);
        EXPECT_EQ(c.reachStrong, k.strong);
        // 37.6 is rounded to 38, and a single language takes the singular.
        EXPECT_EQ(c.rate, k.paid == 1 ? "38 Credits/min \u00b7 1 Sprache"
                                      : "38 Credits/min \u00b7 " + std::to_string(k.paid) + " Sprachen");
    }
    ElevenCreditsStatus slow;
    slow.known = true;
    slow.paidLanguages = 2;
    // Two paid languages but no consumption so far. A rate of zero gives no time left, so the
    // reach falls back to the figure for one language and the rate line stays empty.
    slow.creditsPerMinute = 0.0;
    slow.minutesLeftPerLanguage = 30;
    c = StatusTexts::credits(slow, de);
    EXPECT_EQ(c.reach, "reicht \u2248 30 min je Sprache");
    EXPECT_EQ(c.rate, "");
}

// Input, keys, online, checklist, QR.

TEST(InputStrip, NameAndSilence)
{
    // An input without a name still gets a dash, so that the strip does not begin with a gap.
    EXPECT_EQ(StatusTexts::inputStrip("", 0).name, "\u2013");
    // The silence counts from exactly 10.0 s; 9.9 is still a signal. The seconds are cut and not
    // rounded, 23.7 to 23, so the line does not claim more silence than there was.
    EXPECT_EQ(StatusTexts::inputStrip("Pult", 9.9), (StatusTexts::InputStrip{"Pult", false, "Signal liegt an"}));
    EXPECT_EQ(StatusTexts::inputStrip("Pult", 10.0).signal, "Seit 10 s kein Signal");
    EXPECT_EQ(StatusTexts::inputStrip("Pult", 23.7).signal, "Seit 23 s kein Signal");
}

TEST(KeysAndOnline, HintAndStatusLine)
{
    EXPECT_EQ(StatusTexts::keysHint(false, false), (StatusTexts::KeysHint{"fehlt: Claude, ElevenLabs", Tone::orange}));
    EXPECT_EQ(StatusTexts::keysHint(true, false), (StatusTexts::KeysHint{"fehlt: ElevenLabs", Tone::orange}));
    EXPECT_EQ(StatusTexts::keysHint(false, true), (StatusTexts::KeysHint{"fehlt: Claude", Tone::orange}));
    EXPECT_EQ(StatusTexts::keysHint(true, true), (StatusTexts::KeysHint{"beide hinterlegt", Tone::secondary}));

    // Wraps the status in an optional, as the function takes it; the last field is left empty
    // because no case here depends on it.
    auto online = [](bool enabled, std::string state, std::int64_t connections, std::string error) {
        return std::optional<OnlineStatus>(OnlineStatus{enabled, std::move(state), connections, std::move(error), ""});
    };
    EXPECT_FALSE(StatusTexts::onlineLine(std::nullopt).on);
    // Switched off wins over whatever state and connections are still reported.
    EXPECT_FALSE(StatusTexts::onlineLine(online(false, "online", 2, "")).on);
    EXPECT_EQ(StatusTexts::onlineLine(online(true, "online", 2, "")),
              (StatusTexts::OnlineLine{true, Tone::green, "online \u00b7 2 Verbindungen zu Cloudflare"}));
    EXPECT_EQ(StatusTexts::onlineLine(online(true, "starting", 0, "")),
              (StatusTexts::OnlineLine{true, Tone::orange, "verbindet \u2026"}));
    // A fault shows the reason it was given. With an empty reason, as in the next case, the
    // general word takes its place, so a red dot does not stand without text.
    EXPECT_EQ(StatusTexts::onlineLine(online(true, "unavailable", 0, "Tunnel-Schlüssel fehlt")),
              (StatusTexts::OnlineLine{true, Tone::red, "Tunnel-Schlüssel fehlt"}));
    EXPECT_EQ(StatusTexts::onlineLine(online(true, "error", 0, "")),
              (StatusTexts::OnlineLine{true, Tone::red, "Störung"}));
    // Only the host of the URL appears in the sentence.
    EXPECT_EQ(StatusTexts::onlineExplanation("https://live.example.org"),
              "Auch über 5G: live.example.org \u00b7 von außen nur Text und Stimme, Admin bleibt im WLAN");
}

TEST(OnDeviceModelRow, TheDownloadRowOfTheTranslationModel)
{
    using Row = StatusTexts::TranslationModelRow;
    const std::string chosen = "google/flan-t5-base";
    auto status = [&](std::vector<std::string> installed, double fraction, bool running, bool installedNow,
                      std::optional<std::string> error, std::optional<std::string> problem = std::nullopt) {
        OnDeviceTranslatorStatus s;
        s.name = "Apple (offline)";
        s.installed = std::move(installed);
        s.chosen = chosen;
        s.problem = std::move(problem);
        // A negative fraction stands for no download at all, and the field keeps its default. Zero
        // could not serve for that, as it is a download that has just begun.
        if (fraction >= 0) s.download = SpeechModelDownload{chosen, fraction, running, installedNow, std::move(error)};
        return s;
    };
    // Builds the expected row with what the cases share, the offered model as the single option.
    // The callback runs last, so a case states only what differs.
    auto row = [&](std::string models, bool loadable, std::function<void(Row&)> more = {}) {
        Row r;
        r.models = std::move(models);
        r.model = chosen;
        r.loadable = loadable;
        r.row.options = {{.text = chosen, .tag = chosen}};
        if (more) more(r);
        return r;
    };
    const std::string offered = "Kein Modell installiert. Angeboten: google/flan-t5-base";
    struct Case {
        OnDeviceTranslatorStatus in;
        Row expected;
    };
    // The share is shown in whole percent, 0.425 as 42. A finished model is no longer loadable. A
    // failed download keeps its bar at 0.1 and stays loadable, so that it can be tried again. A
    // model of the user's own does not count as the offered one, which therefore remains loadable.
    const std::vector<Case> cases{
        {status({}, -1, false, false, std::nullopt), row(offered, true)},
        {status({}, 0.425, true, false, std::nullopt), row(offered, true,
                                                           [](Row& r) {
                                                               r.row.running = true;
                                                               r.row.fraction = 0.425;
                                                               r.row.bar = true;
                                                               r.row.text = "google/flan-t5-base wird geladen: 42 %";
                                                           })},
        {status({chosen}, 1, false, true, std::nullopt), row("Installiert: google/flan-t5-base", false,
                                                             [](Row& r) {
                                                                 r.row.fraction = 1;
                                                                 r.row.bar = true;
                                                                 r.row.text = "google/flan-t5-base geladen";
                                                             })},
        {status({}, 0.1, false, false, "Hub nicht erreichbar"),
         row(offered, true,
             [](Row& r) {
                 r.row.fraction = 0.1;
                 r.row.bar = true;
                 r.row.error = "google/flan-t5-base nicht geladen: Hub nicht erreichbar";
             })},
        // A model of the user's own beside the offered one, which its run reports broken.
        {status({"own/model"}, -1, false, false, std::nullopt, "Übersetzungsmodell own/model unbrauchbar: kaputt"),
         row("Installiert: own/model", true,
             [](Row& r) { r.hint = "Übersetzungsmodell own/model unbrauchbar: kaputt"; })},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusTexts::translationModelRow(c.in), c.expected)
            << c.expected.models << " " << c.expected.row.text;

    auto nothing = status({}, -1, false, false, std::nullopt);
    // With nothing offered there is nothing to choose or load: apart from its first line the row
    // equals a default one, without options.
    nothing.chosen.clear();
    Row empty;
    empty.models = "Kein Modell installiert und keines angeboten";
    EXPECT_EQ(StatusTexts::translationModelRow(nothing), empty);
}

TEST(VoiceChecklist, SummaryAndRows)
{
    auto name = [](const std::string& code) { return "L-" + code; };
    // The three checks stand for the three states: a voice missing, text by choice, and all in
    // order.
    VoiceCheck missing{"uk",
                       VoiceCheck::State::missing,
                       {VoiceCheck::Engine::ki, VoiceCheck::Engine::apple},
                       false,
                       false,
                       true,
                       {"männlich"}};
    VoiceCheck textOnly{"fa", VoiceCheck::State::textOnly, {VoiceCheck::Engine::text}, false, false, false, {"m", "w"}};
    VoiceCheck ok{"en", VoiceCheck::State::ok, {VoiceCheck::Engine::eleven}, true, true, false, {}};
    // Text only is a decision and not a gap, so it counts as complete: 2 of 3. The missing
    // languages are named through the function passed in, and the first field becomes true once
    // none is missing.
    auto summary = StatusTexts::checklistSummary({missing, textOnly, ok}, name);
    EXPECT_EQ(summary, (StatusTexts::ChecklistSummary{false, "Stimmen: 2 von 3 vollständig", "\u00b7 fehlt: L-uk"}));
    EXPECT_EQ(StatusTexts::checklistSummary({ok}, name),
              (StatusTexts::ChecklistSummary{true, "Stimmen: 1 von 1 vollständig", ""}));

    auto row = StatusTexts::checklistRow(missing, name);
    // The engines are listed in the order of the check, and the system voice is named after this
    // platform's eSpeak NG.
    EXPECT_EQ(row.engines, "KI-Stimme \u00b7 Systemstimme (eSpeak NG)");
    EXPECT_EQ(row.stateTone, Tone::orange);
    EXPECT_EQ(row.stateLabel, "Stimme fehlt");
    EXPECT_EQ(row.hintTone, Tone::orange);
    EXPECT_EQ(row.hint, missing.hint());
    // A language with text only gets the quiet colour and a plain statement, as nothing has to be
    // mended.
    row = StatusTexts::checklistRow(textOnly, name);
    EXPECT_EQ(row.state, "textOnly");
    EXPECT_EQ(row.hint, "keine Stimme gewählt");
    EXPECT_EQ(row.stateTone, Tone::secondary);
    EXPECT_EQ(StatusTexts::checklistLanguages({"de", "en", "uk"}, "de"), (std::vector<std::string>{"en", "uk"}));
}

TEST(QRCode, EncodesAddressesAndRefusesWhatDoesNotFit)
{
    auto matrix = QRMatrix::encode("http://192.168.7.20:8080");
    ASSERT_TRUE(matrix);
    // The address has 24 bytes. Version 1 holds 14 at level M and version 2 holds 26, so version 2
    // is the smallest that fits, with 17 + 4 * 2 = 25 modules a side and 625 in all.
    EXPECT_EQ(matrix->size, 25); // version 2 at level M
    EXPECT_EQ(matrix->modules.size(), 625u);
    // The finder pattern's corner and its light separator.
    EXPECT_TRUE(matrix->dark(0, 0));
    // The finder pattern covers columns 0 to 6, so column 7 is the light strip beside it.
    EXPECT_FALSE(matrix->dark(7, 0));
    // Empty text is refused although a code could be made of it. 4000 bytes are more than the
    // largest version holds at its weakest level, 2953, so no matrix comes back.
    EXPECT_FALSE(QRMatrix::encode(""));
    EXPECT_FALSE(QRMatrix::encode(std::string(4000, 'x')));
}

TEST(QRCode, DarkRunsCoverEveryDarkModuleOnce)
{
    QRMatrix row;
    row.size = 4;
    // Row 0 splits into two runs around its light module, rows 1 and 2 give none, row 3 is one run
    // of four. A run is x, y, width and height; the height is 1, so rows are not merged with each
    // other.
    row.modules = {true,  true,  false, true,  false, false, false, false,
                   false, false, false, false, true,  true,  true,  true};
    EXPECT_EQ(row.darkRuns(), (std::vector<QRMatrix::Run>{{0, 0, 2, 1}, {3, 0, 1, 1}, {0, 3, 4, 1}}));
    // A matrix of size zero must give no runs instead of reading past its empty modules.
    EXPECT_TRUE(QRMatrix{}.darkRuns().empty());
    auto matrix = QRMatrix::encode("http://192.168.7.20:8080", "H");
    ASSERT_TRUE(matrix);
    // The same text and level give the same matrix, so a code on screen does not change when it is
    // drawn again. Another level gives another matrix, which shows that the argument has an
    // effect.
    EXPECT_EQ(matrix, QRMatrix::encode("http://192.168.7.20:8080", "H"));
    EXPECT_NE(matrix, QRMatrix::encode("http://192.168.7.20:8080", "L"));
    // Counts how often each module is painted, at index y * size + x. A dark one must be hit
    // exactly once and a light one not at all, which catches gaps, overlaps and runs that go too
    // far.
    std::vector<int> covered(matrix->modules.size(), 0);
    for (const auto& r : matrix->darkRuns())
        for (int x = r.x; x < r.x + r.width; ++x) ++covered[static_cast<std::size_t>(r.y * matrix->size + x)];
    for (std::size_t i = 0; i < covered.size(); ++i) EXPECT_EQ(covered[i], matrix->modules[i] ? 1 : 0) << i;
    // Runs are worth having only if they join modules. One run for each dark module would pass the
    // check above but come to about half of all modules.
    EXPECT_LT(matrix->darkRuns().size(), matrix->modules.size() / 2);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
