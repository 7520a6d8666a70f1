// The online-sending card's rows, texts and chips by state.

#include "app/online/PlatformCardTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace PlatformCardTexts;

// Base view for the tests on the online path. Everything but the path keeps its default, so
// sending is off and there is no status, event or speaker until a test adds one.
PlatformView onlineView()
{
    PlatformView a;
    a.path = PlatformPath::online;
    return a;
}

// Adds a running phase to the online view but still no status, so tests that start here also cover
// what the card shows before the first status arrives.
PlatformView sending()
{
    auto a = onlineView();
    a.active = true;
    a.phase = PlatformPhase::running();
    return a;
}

// Replaces the time formatter that card takes as its last argument. It cuts to whole seconds and
// puts a T in front, so 5000 becomes T5000 whatever the machine's time zone.
std::string fakeTimeOfDay(double t) { return "T" + std::to_string(static_cast<long long>(t)); }

TEST(PlatformCardTexts, TheLocalPathShowsOnlyThePickerAndItsLine)
{
    // Starting from a sending view with a notice proves that the local path itself suppresses the
    // phase and the notice; an idle view would have had no phase to hide.
    auto a = sending();
    a.path = PlatformPath::local;
    a.notice = "x";
    const auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_FALSE(k.online);
    EXPECT_FALSE(k.showPhase);
    EXPECT_TRUE(k.notice.empty());
}

TEST(PlatformCardTexts, OnlineButOffHasNoStateLineAndNoSendingRows)
{
    auto a = onlineView();
    // The first flag says that a local session is running, the second that the account sign-in is
    // still missing. Both are off here, so neither can influence the rows.
    auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_TRUE(k.online);
    EXPECT_FALSE(k.active);
    EXPECT_FALSE(k.showPhase);
    EXPECT_FALSE(k.showEvent);
    EXPECT_FALSE(k.showLanguages);
    EXPECT_FALSE(k.showSeats);
    // With no speakers and no interpreter, the automatic chip is the one entry left.
    EXPECT_TRUE(entries(a).size() == 1);

    // A planned event is shown even while sending is off. Name, start and end are joined into one
    // line, and the autostart switch follows the view's own flag.
    ScheduleEvent t;
    t.name = "Gottesdienst";
    t.startTimeOfDay = "10:00";
    t.endTimeOfDay = "11:30";
    a.event = t;
    a.scheduleAutostart = false;
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_TRUE(k.showEvent);
    EXPECT_EQ(k.eventText, "Nächste Sendung: Gottesdienst \u00b7 10:00\u201311:30");
    EXPECT_FALSE(k.autostart);
}

TEST(PlatformCardTexts, TheStateLineByState)
{
    auto a = sending();
    // Without a status the listener count falls back to 0 instead of dropping out of the line.
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).phaseText, "Online live \u00b7 0 Handys");
    PlatformStatus s;
    s.listenerTotal = 23;
    a.status = s;
    auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.phaseText, "Online live \u00b7 23 Handys");
    EXPECT_EQ(k.phaseTone, Tone::green);
    EXPECT_TRUE(k.phaseBold);

    a.phase = PlatformPhase::connects();
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.phaseText, "Verbindet mit dem Konto \u2026");
    EXPECT_EQ(k.phaseSymbol, "arrow.triangle.2.circlepath");

    a.phase = PlatformPhase::disconnected(1000);
    // The outage began at 1000, so 7.9 seconds have passed; the text cuts this to 7 rather than
    // rounding to 8.
    a.now = 1007.9;
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.phaseText, "Verbindung weg seit 7 s \u2013 verbindet neu \u2026");
    EXPECT_EQ(k.phaseTone, Tone::orange);

    // An error stays visible after sending has stopped, unlike the idle view above, which has no
    // state line. The error's own message becomes the line unchanged.
    a.active = false;
    a.phase = PlatformPhase::error("Gerade sendet schon ein anderes Gerät dieser Gemeinde.");
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.phaseText, "Gerade sendet schon ein anderes Gerät dieser Gemeinde.");
    EXPECT_EQ(k.phaseSymbol, "exclamationmark.triangle.fill");
}

TEST(PlatformCardTexts, PickerAndStartButtonAndTheirReasons)
{
    auto a = onlineView();
    // A running local session locks both the path picker and the start button, and the reason
    // names what has to end first.
    auto k = card(a, true, false, fakeTimeOfDay);
    EXPECT_FALSE(k.pathChangeable);
    EXPECT_FALSE(k.startActive);
    EXPECT_EQ(k.startReason, "Erst die lokale Sitzung beenden.");
    k = card(a, true, true, fakeTimeOfDay);
    EXPECT_EQ(k.startReason, "Erst die lokale Sitzung beenden.") << "the local session is named first";
    // A missing sign-in blocks the start as well, but with its own reason, which appears once no
    // local session stands in front of it.
    k = card(a, false, true, fakeTimeOfDay);
    EXPECT_FALSE(k.startActive);
    EXPECT_EQ(k.startReason, "Zuerst im Konto anmelden.");
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_TRUE(k.pathChangeable);
    EXPECT_TRUE(k.startActive);
    EXPECT_EQ(k.startReason, "");
    k = card(sending(), false, false, fakeTimeOfDay);
    EXPECT_FALSE(k.pathChangeable) << "no change of path while sending";
}

TEST(PlatformCardTexts, WatchdogAndEndSoonBoxes)
{
    auto a = onlineView();
    // The second half of the pair is a readable sentence. The box appears whether or not the view
    // is sending; the offer to end depends on the active flag, which is switched on next.
    a.guard = std::pair<std::string, std::string>{"stille", "Seit 5 Minuten kein Ton."};
    auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_TRUE(k.showWatchdog);
    EXPECT_FALSE(k.endWatchdog) << "only 'Läuft weiter' while not sending";
    a.active = true;
    EXPECT_TRUE(card(a, false, false, fakeTimeOfDay).endWatchdog);

    ScheduleNotice m;
    m.art = "ende_bald";
    m.endTimeOfDay = "11:30";
    m.text = "Gleich ist Schluss.";
    m.extend = {15, 30};
    // The notice's text is set along with the end time, so the first check proves that the time
    // wins. The fields are then removed one by one to walk down the fallbacks: end time, the
    // notice's own text, a fixed sentence.
    a.endBald = m;
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.endingSoonText, "Die geplante Sendung endet um 11:30.");
    EXPECT_EQ(k.extend, (std::vector<std::int64_t>{15, 30}));
    a.endBald->endTimeOfDay.reset();
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).endingSoonText, "Gleich ist Schluss.");
    a.endBald->text.reset();
    a.endBald->extend.clear();
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.endingSoonText, "Die geplante Sendung endet gleich.");
    EXPECT_TRUE(k.extend.empty());
}

TEST(PlatformCardTexts, TheScheduleLineTakesTheExtendedEnd)
{
    auto a = sending();
    PlatformStatus s;
    // The status carries the planned end as 5000 seconds. An extension to 6800, half an hour
    // later, replaces it in the line while the status itself stays as it was.
    s.schedule = ScheduleInfo{"Gottesdienst", 5000};
    a.status = s;
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).planRow, "Geplant: Gottesdienst \u00b7 bis T5000");
    a.extendedUntil = 6800;
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).planRow, "Geplant: Gottesdienst \u00b7 bis T6800");
    // Both ends have to go before the "bis" part disappears; with the extension still set there
    // would be a time left to show.
    a.status->schedule->end.reset();
    a.extendedUntil.reset();
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).planRow, "Geplant: Gottesdienst");
}

TEST(PlatformCardTexts, LanguageLinesByVoiceWord)
{
    // Builds a single language line, so that the voice word and the listener count are the only
    // things that vary.
    const auto row = [](std::optional<std::string> voice, std::int64_t listener = 0) {
        return languageRow({"en", "Englisch", std::move(voice), listener});
    };
    // A missing voice word means the language is sent as text, which is a different case from an
    // unknown word: that one ends in "Stimme aus" below.
    EXPECT_EQ(row(std::nullopt), "Englisch: Text");
    EXPECT_EQ(row("aktiv", 4), "Englisch: Stimme \u00b7 4 hören");
    EXPECT_EQ(row("bereit"), "Englisch: Stimme bereit");
    EXPECT_EQ(row("oeffnet"), "Englisch: Stimme bereit");
    EXPECT_EQ(row("gesperrt"), "Englisch: Stimme angehalten");
    EXPECT_EQ(row("belegt"), "Englisch: nur Text");
    EXPECT_EQ(row("fehler"), "Englisch: Stimme gestört");
    EXPECT_EQ(row("wer-weiss"), "Englisch: Stimme aus");

    auto a = sending();
    PlatformStatus s;
    // The two languages keep the order of the status and are joined by the same middle dot that
    // separates the parts within one language.
    s.languages = {{"en", "Englisch", "aktiv", 3}, {"fa", "Persisch", std::nullopt, 0}};
    s.hints = {"Persisch ohne Stimme"};
    a.status = s;
    const auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.languagesRow, "Englisch: Stimme \u00b7 3 hören \u00b7 Persisch: Text");
    EXPECT_EQ(k.hints, std::vector<std::string>{"Persisch ohne Stimme"});
}

TEST(PlatformCardTexts, TheSeatsBlock)
{
    auto a = sending();
    PlatformStatus s;
    s.languages = {{"en", "Englisch", "aktiv", 3}};
    PlatformSeats p;
    p.max = 2;
    // English is in the status's language list and gets its full name. "uk" is not, so its code is
    // shown in capitals instead.
    p.taken = {{"en", true, 3}, {"uk", false, 0}};
    p.onlyText = 0;
    s.seats = p;
    a.status = s;
    auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_TRUE(k.showSeats);
    EXPECT_EQ(k.seatsText, "Stimmen-Plätze belegt \u2013 Ton nur in: Englisch, UK, sonst Text.");
    EXPECT_EQ(k.textOnlyRow, "");
    a.status->seats->onlyText = 5;
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).textOnlyRow, "5 Zuhörer hören gerade nur Text.");
    // A maximum of 0 hides the whole block, although the list of taken seats still has its two
    // entries.
    a.status->seats->max = 0;
    EXPECT_FALSE(card(a, false, false, fakeTimeOfDay).showSeats);
}

TEST(PlatformCardTexts, TheLastThreeSentencesAndTheListenerLink)
{
    auto a = sending();
    // Five sentences go in and the last three come out, oldest first, each with its language code
    // in capitals.
    for (int i = 1; i <= 5; ++i) a.lastSentences.push_back({"en", "Satz " + std::to_string(i)});
    auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.sentences, (std::vector<std::string>{"EN \u00b7 Satz 3", "EN \u00b7 Satz 4", "EN \u00b7 Satz 5"}));
    // Without a display text the link is labelled with its host alone, while the target keeps path
    // and query. Setting a display text below changes the label.
    a.listenersURL = "https://hoeren.example.org/st-petri?k=42";
    k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.linkText, "hoeren.example.org");
    EXPECT_EQ(k.linkURL, "https://hoeren.example.org/st-petri?k=42");
    a.listenersDisplay = "hoeren.example.org/st-petri";
    EXPECT_EQ(card(a, false, false, fakeTimeOfDay).linkText, "hoeren.example.org/st-petri");
}

TEST(PlatformCardTexts, TempoAndGateAsTheModelHoldsThem)
{
    auto a = sending();
    a.gateMode = GateMode::pause;
    // The three values are mode, base tempo and catching up. The card carries the first two on as
    // words, manual as "manuell" and brisk as "zuegig", and the third as a flag.
    a.tempo = {TempoSetting::Mode::manual, TempoSetting::BaseTempo::brisk, false};
    const auto k = card(a, false, false, fakeTimeOfDay);
    EXPECT_EQ(k.gate, "pause");
    EXPECT_EQ(k.tempoMode, "manuell");
    EXPECT_EQ(k.tempoReason, "zuegig");
    EXPECT_FALSE(k.speedUp);
}

// Makes a speaker with nothing but id and name, so that each chip text in the tests comes from a
// field the test sets itself.
PlatformSpeaker cardSpeaker(std::string id, std::string name)
{
    PlatformSpeaker s;
    s.id = std::move(id);
    s.name = std::move(name);
    return s;
}

TEST(PlatformCardTexts, TheChipsInOrder)
{
    auto a = sending();
    auto chips = entries(a);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].name, "Automatisch");
    EXPECT_EQ(chips[0].below, "Stimme folgt dem Redner \u00b7 zählt durchgehend");
    EXPECT_TRUE(chips[0].chosen);

    // The interpreter adds a second automatic chip directly after the first, and the speakers
    // follow in their own order: 2 automatic chips and 2 speakers make 4.
    a.interpreter = true;
    auto lenz = cardSpeaker("s1", "Pfarrer Lenz");
    lenz.voiceName = "Daniel";
    lenz.cloneName = "Lenz (Klon)";
    lenz.cloneActive = false;
    lenz.tempo = "zuegig";
    lenz.accent = "gb";
    auto guest = cardSpeaker("s2", "Gast");
    guest.terms = "Ephraim, Manasse";
    guest.tempo = "hastig";
    guest.tempoSpeedUp = false;
    a.speaker = {lenz, guest};
    // The chosen chip is found by the speaker's id. As "s2" matches the guest, the mark moves away
    // from the automatic chip, which had it while no speaker was active.
    a.activeSpeaker = "s2";
    chips = entries(a);
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[1].id, "auto-dolmetscher");
    EXPECT_EQ(chips[1].name, "Automatisch \u00b7 Dolmetscher");
    EXPECT_EQ(chips[2].below, "Daniel \u00b7 Zügig \u00b7 Britisch") << "a switched-off clone shows the voice";
    // The tempo's speed-up flag was left alone for this speaker, which gives the addition about
    // catching up. Tempo and accent each take a line of the help.
    EXPECT_EQ(chips[2].help, std::optional<std::string>(
                                 "Sprechtempo: Zügig \u00b7 bei Rückstand schneller\nEnglisch mit britischem Akzent"));
    EXPECT_FALSE(chips[2].detail);
    EXPECT_EQ(chips[3].below, "") << "a tempo word outside the three shows nothing";
    EXPECT_EQ(chips[3].detail, std::optional<std::string>("Begriffe & Hinweise"));
    EXPECT_EQ(chips[3].help, std::optional<std::string>("Begriffe & Hinweise:\nEphraim, Manasse"));
    EXPECT_TRUE(chips[3].chosen);
    EXPECT_FALSE(chips[0].chosen);
}

TEST(PlatformCardTexts, TempoHelpWithoutCatchingUpAndEmptyTerms)
{
    auto s = cardSpeaker("s", "S");
    s.tempo = "ruhig";
    // Switching the speed-up off removes the addition, leaving the bare tempo name.
    s.tempoSpeedUp = false;
    s.terms = "";
    EXPECT_EQ(speakerHelp(s), std::optional<std::string>("Sprechtempo: Ruhig"));
    EXPECT_EQ(tempoName(std::string("normal")), std::optional<std::string>("Normal"));
    EXPECT_EQ(tempoName(std::nullopt), std::nullopt);
    // With the tempo gone there is nothing left to explain, and the result is no help at all
    // rather than a blank one.
    s.tempo.reset();
    EXPECT_EQ(speakerHelp(s), std::nullopt);
}

TEST(PlatformCardTexts, WithoutASpeakerChoiceOnlyAutomaticStaysOn)
{
    auto a = sending();
    a.interpreter = true;
    a.speaker = {cardSpeaker("s1", "Lenz")};
    for (const auto& e : entries(a)) EXPECT_TRUE(e.active) << "without a status every chip is on";
    PlatformStatus s;
    // Once a status says that speakers cannot be chosen, the interpreter chip goes off together
    // with the speaker; the first automatic chip stays usable.
    s.speakerPossible = false;
    a.status = s;
    const auto chips = entries(a);
    EXPECT_TRUE(chips[0].active);
    EXPECT_FALSE(chips[1].active);
    EXPECT_FALSE(chips[2].active);
    a.status->speakerPossible = true;
    for (const auto& e : entries(a)) EXPECT_TRUE(e.active);
}

TEST(PlatformCardTexts, TheSpeakerEditorIsAPlainAddressBelowTheBase)
{
    EXPECT_EQ(speakerEditor("https://konto.example.org"), "https://konto.example.org/bereich/stimmen/sprecher");
    // A base address that already ends in a slash gives the same result, without a double slash in
    // the path.
    EXPECT_EQ(speakerEditor("https://konto.example.org/"), "https://konto.example.org/bereich/stimmen/sprecher");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
