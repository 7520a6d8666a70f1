// The live and status pages' models over the app model: rows that follow the model by key,
// what coming on screen and leaving switches, and the timed notes and checks.

#include "app/model/AppModelHarness.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/status/LivePageModel.hpp"
#include "app/status/StatusPageModel.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Builds a German sentence whose text carries its own number, "Satz 7" for 7, so that a row can be
// traced back to its event. Without translations the row it leads to shows the waiting mark.
Sentence numbered(std::int64_t seq, std::map<std::string, std::string> translations = {})
{
    Sentence s(seq, SourceLanguage::de(), "Satz " + std::to_string(seq));
    s.translations = std::move(translations);
    return s;
}

// The name is the code behind "N-", so a name that comes from the status cannot be mistaken for
// one the pages know themselves, such as "Englisch". The code decides the key, audio and active
// the group in which a row lands.
LanguageStatus statusLanguage(std::string code, bool audio, bool active, std::int64_t readers = 0)
{
    return LanguageStatus(code, "N-" + code, false, audio, active, readers, 0, std::nullopt, std::nullopt, "Anna");
}

// Counts the list model's signals of each kind.
struct ListSignals {
    int inserted = 0, removed = 0, changed = 0, moved = 0, reset = 0;
    // The lambdas hold this object's address and the connections have no receiver whose end would
    // cut them. A counter therefore has to stay where it was built, and the model may send no
    // signal once it is gone. Signals are counted, not rows: one insertion of several rows adds
    // one.
    explicit ListSignals(const QAbstractItemModel& model)
    {
        // The generic parameter pack takes whatever arguments a signal brings, so one form of
        // lambda fits signals of different signatures.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](auto&&...) { ++inserted; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](auto&&...) { ++removed; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](auto&&...) { ++changed; });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this](auto&&...) { ++moved; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++reset; });
    }
};

TEST_F(AppModelFixture, LivePageRowsFollowTheSentencesByNumber)
{
    auto& m = make();
    LivePageModel live(m);
    ListSignals signals(live.rows());
    // One event for each sentence fills the list to its limit of 50, and the 50 insert signals
    // show that each came in as a row of its own.
    for (int i = 1; i <= 50; ++i) m.handleEvent(PipelineEvent::Sentence{numbered(i)});
    EXPECT_EQ(signals.inserted, 50);
    // The 51st sentence pushes out the oldest: one row removed, and the front is number 2. No row
    // reports a change, because the rows that stay keep their records and merely move up.
    m.handleEvent(PipelineEvent::Sentence{numbered(51)});
    ASSERT_EQ(live.rows().rows().size(), 50u);
    EXPECT_EQ(live.rows().rows().front().seq, 2);
    EXPECT_EQ(signals.removed, 1);
    EXPECT_EQ(signals.changed, 0);
    EXPECT_EQ(live.lastSeq(), 51);

    // Sentence 2 is at the front, so sentence 30 stands at index 30 - 2 = 28. English is the
    // control language at this point, which is why the text shows at once.
    m.handleEvent(PipelineEvent::Translation{30, "en", "thirty"});
    EXPECT_EQ(signals.changed, 1);
    EXPECT_EQ(live.rows().rows()[28].translation, "thirty");
    // Another control language redraws only the rows whose text changes.
    m.setControlLanguage("uk");
    // Sentence 30 alone had an English text, so it alone falls back to the waiting mark. The other
    // 49 rows waited before and wait now, which leaves one more signal, two in all.
    EXPECT_EQ(signals.changed, 2);
    EXPECT_EQ(live.rows().rows()[28].translation, "\u2026");
    // Read before clear(), so that the way clear() empties the list has no part in this count. Up
    // to here, each change reached the view row by row, without a reset that would lose its scroll
    // position.
    EXPECT_EQ(signals.reset, 0);

    // Clearing has to hold against the next event: sentence 52 then stands alone, instead of
    // bringing back the 50 rows shown before.
    live.clear();
    EXPECT_TRUE(live.rows().rows().empty());
    EXPECT_FALSE(live.hasSentences());
    m.handleEvent(PipelineEvent::Sentence{numbered(52)});
    EXPECT_EQ(live.rows().rows().size(), 1u);
}

TEST_F(AppModelFixture, LivePageShowsSentencesAsSpokenAndTranslatedInTheEnglishInterface)
{
    // Declared before the page and so destroyed after it: the page lives wholly under the English
    // interface.
    ScopedEnglish english;
    auto& m = make();
    LivePageModel live(m);
    // Words that the interface's own English file also holds.
    Sentence spoken(1, SourceLanguage::de(), "Weiter");
    // Speech must pass through untouched. If the page looked up spoken words like its own labels,
    // "Weiter" would come out in English although it was said in German.
    spoken.translations["en"] = "Pause";
    m.handleEvent(PipelineEvent::Sentence{spoken});
    // A failed sentence mixes both kinds of text in one row: the source stays German as spoken,
    // while the failure note is the page's own and is worded in English.
    Sentence failed(2, SourceLanguage::de(), "Beenden");
    failed.failed = true;
    m.handleEvent(PipelineEvent::Sentence{failed});
    ASSERT_EQ(live.rows().rowCount(), 2);
    // Reads through data() and the record role instead of from rows(), so the check covers what a
    // view is handed.
    auto row = [&](int i) { return live.rows().data(live.rows().index(i), LivePageModel::Rows::recordRole).toMap(); };
    EXPECT_EQ(row(0)["source"].toString(), "Weiter");
    EXPECT_EQ(row(0)["translation"].toString(), "Pause");
    EXPECT_EQ(row(1)["source"].toString(), "Beenden");
    // The page's own texts are the interface's.
    EXPECT_EQ(row(1)["translation"].toString(), "Translation failed");
    EXPECT_EQ(live.sourceLine(), "Source language: DE");

    SessionInfo status;
    status.languages = {statusLanguage("de", true, true), statusLanguage("en", true, true)};
    // A language's name is data as well, even when it equals a word of the interface. German is
    // the source and is left out of the choices, so the renamed language at index 1 of the status
    // becomes choice 0.
    status.languages[1].name = "Pause";
    m.applyStatus(status);
    EXPECT_EQ(live.controlChoices().value(0).toMap()["name"].toString(), "Pause");
}

TEST_F(AppModelFixture, LivePageBeforeTheFirstStatus)
{
    auto& m = make();
    LivePageModel live(m);
    // With no status the page has to be usable from defaults: starting is offered, scenes are
    // locked, and English is the single control language, as no list of languages is there to
    // choose from.
    EXPECT_EQ(live.controlBar().title, "Keine Sitzung");
    EXPECT_TRUE(live.controlBar().showStart);
    EXPECT_FALSE(live.controlBar().sceneEnabled);
    // The index is a position in the list of seven scenes, where the pause is last: 6.
    EXPECT_EQ(live.sceneIndex(), 6);
    EXPECT_EQ(live.sourceLine(), "Quellsprache: DE");
    EXPECT_EQ(live.choices(), (std::vector<LiveTexts::Choice>{{"Englisch", "en"}}));
    EXPECT_EQ(live.controlIndex(), 0);
    // No delay has been measured, so a dash takes the place of the number instead of a misleading
    // zero.
    EXPECT_EQ(live.meanDelay().toStdString(), "Ø \u2013 s");
    EXPECT_FALSE(live.hasSentences());
    EXPECT_EQ(live.partialText(), "Zwischenstand erscheint hier, sobald die Sitzung läuft.");

    SessionInfo status;
    status.live = true;
    // Ukrainian stands before English here on purpose. The choices keep the status's order without
    // German, so the unchanged control language "en" moves from index 0 to index 1.
    status.languages = {statusLanguage("de", true, true), statusLanguage("uk", true, true),
                        statusLanguage("en", true, true)};
    m.applyStatus(status);
    EXPECT_EQ(live.controlBar().title, "Live");
    EXPECT_EQ(live.choices().size(), 2u);
    EXPECT_EQ(live.controlIndex(), 1);
    // Both calls take positions in the lists shown, not codes: control choice 0 is now "uk", and
    // scene 0 is the sermon.
    live.chooseControl(0);
    EXPECT_EQ(m.controlLanguage(), "uk");
    live.chooseScene(0);
    EXPECT_EQ(m.scene(), Scene::sermon);
}

TEST_F(AppModelFixture, StatusPageSwitchesMeteringMonitorAndChecksOnlyWhileShown)
{
    auto s = setup();
    // One fixed address, no local name and no network watch make the rows independent of the
    // machine: exactly one address row is expected below. Without a watch there is also no
    // callback from the network that could add a pass to the count.
    s.ownAddresses = [] { return std::vector<OwnAddress>{{"eth0", "Ethernet", "127.0.0.1"}}; };
    s.localName = [] { return std::optional<std::string>(); };
    s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
    auto& m = make(std::move(s));
    StatusPageSetup pageSetup;
    // With no installed voices and no fallback recognizer, the checks do not depend on what the
    // computer running the test has installed.
    pageSetup.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
    pageSetup.fallbackRecognizer = [](const SourceLanguage&) { return std::optional<std::string>(); };
    pageSetup.languageName = [](const std::string& code) { return code; };
    StatusPageModel page(m, pageSetup);
    // Building the page starts nothing. The address loop, the metering and the checks wait for
    // setActive(true).
    EXPECT_FALSE(m.addresses().looping());

    page.setActive(true);
    EXPECT_TRUE(m.addresses().looping());
    // The input view is counted at once, while the voice checks and the engine's metering call
    // arrive later and have to be waited for.
    EXPECT_EQ(m.inputMeterViews(), 1);
    EXPECT_EQ(page.addressRows().rows().size(), 1u);
    // An ASSERT, because the loop over the checks further down would pass without proving anything
    // if the list were empty.
    ASSERT_TRUE(until([&] { return !page.checks().empty(); }));
    EXPECT_TRUE(until([&] { return engine->count("setOutputMetering 1") == 1; }));
    const auto checked = page.checks().size();
    EXPECT_GT(checked, 0u);
    // The sermon language is never listed.
    for (const auto& check : page.checks()) EXPECT_NE(check.code, "de");

    // The port changes the monitor's configuration: a new loop's pass runs at once.
    const auto passes = m.addresses().passes();
    // The count of passes is read before the change. No clock is advanced and nothing is awaited
    // in between, so the extra pass must have run within setPort() itself.
    m.setPort(9000);
    EXPECT_EQ(m.addresses().passes(), passes + 1);
    EXPECT_EQ(m.addresses().entries().at(0).port, 9000);

    page.setActive(false);
    EXPECT_FALSE(m.addresses().looping());
    EXPECT_EQ(m.inputMeterViews(), 0);
    EXPECT_TRUE(until([&] { return engine->count("setOutputMetering 0") == 1; }));
    // Leaving twice must not release twice: the views are a count, and a second decrement would
    // take it to -1 and unbalance the next page that shows a meter.
    page.setActive(false);
    EXPECT_EQ(m.inputMeterViews(), 0);
    // No periodic check while the page is away.
    engine->clearCalls();
    // Two whole intervals pass on the test's clock and settle() lets pending work finish, so a
    // periodic check left running would have had its chance before the timer is looked at.
    clock->advance(StatusPageModel::checklistInterval * 2);
    settle();
    EXPECT_FALSE(page.checklistTimer());
}

TEST_F(AppModelFixture, StatusPageRowsAndGroupsFollowTheSnapshots)
{
    auto& m = make();
    StatusPageSetup pageSetup;
    pageSetup.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
    // A fallback exists for English alone. With German as the source the hint about the older
    // recognition stays hidden; the switch to English at the end brings it up.
    pageSetup.fallbackRecognizer = [](const SourceLanguage& l) {
        return l.rawValue == "en" ? std::optional<std::string>("PocketSphinx") : std::nullopt;
    };
    StatusPageModel page(m, pageSetup);
    int figures = 0, credits = 0;
    QObject::connect(&page, &StatusPageModel::figuresChanged, [&] { ++figures; });
    QObject::connect(&page, &StatusPageModel::creditsChanged, [&] { ++credits; });
    // Attached before the first status, so that the first fill is counted too.
    ListSignals rows(page.activeRows());

    SessionInfo status;
    status.live = true;
    // German is the source and appears in neither list. English and Ukrainian are active, Persian
    // has neither audio nor text running and is idle. The readers add up to 2 + 1 = 3.
    status.languages = {statusLanguage("de", true, true), statusLanguage("en", true, true, 2),
                        statusLanguage("uk", true, true, 1), statusLanguage("fa", false, false)};
    status.languages[1].textStopIn = 30;
    m.applyStatus(status);
    EXPECT_EQ(page.activeRows().rows().size(), 2u);
    EXPECT_EQ(page.idleRows().rows().size(), 1u);
    EXPECT_EQ(page.figuresView().readers, "3");
    EXPECT_FALSE(page.creditsView());
    EXPECT_EQ(rows.inserted, 2);

    // The next second: only the countdown of one row changes.
    const int changedBefore = rows.changed;
    // The rows are matched by code, so a countdown going from 30 to 29 rewrites the English row in
    // place. A list rebuilt each second would show here as inserts or a reset.
    status.languages[1].textStopIn = 29;
    m.applyStatus(status);
    EXPECT_EQ(rows.changed, changedBefore + 1);
    EXPECT_EQ(rows.inserted, 2);
    EXPECT_EQ(rows.reset, 0);
    const int figuresBefore = figures;
    // The same snapshot again must be silent: the figures are compared before their signal is
    // sent.
    m.applyStatus(status);
    EXPECT_EQ(figures, figuresBefore);

    ElevenCreditsStatus eleven;
    eleven.known = true;
    eleven.left = 500;
    status.elevenCredits = eleven;
    m.applyStatus(status);
    ASSERT_TRUE(page.creditsView());
    EXPECT_EQ(page.creditsView()->headline, "500 Credits übrig");
    // A status without credits takes the card away again. That makes two signals in all, one for
    // appearing and one for going; the earlier statuses without credits sent none.
    status.elevenCredits.reset();
    m.applyStatus(status);
    EXPECT_FALSE(page.creditsView());
    EXPECT_EQ(credits, 2);

    // This status carries no recognizer entry at all, which is not the same as one with a problem,
    // so nothing is reported missing.
    EXPECT_FALSE(page.noRecognition()["shown"].toBool());
    EXPECT_FALSE(page.oldRecognition()["shown"].toBool());
    m.setSourceLanguage("en");
    EXPECT_TRUE(page.oldRecognition()["shown"].toBool());
    EXPECT_EQ(page.oldRecognition()["title"].toString(), "Ältere Spracherkennung (PocketSphinx)");
}

// The page composes its texts in German; in the English interface each comes out worded by its
// pattern, the lanes' entries one by one.
TEST_F(AppModelFixture, StatusPageWordsItsComposedTextsInTheEnglishInterface)
{
    ScopedEnglish english;
    auto& m = make();
    StatusPageSetup pageSetup;
    pageSetup.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
    pageSetup.fallbackRecognizer = [](const SourceLanguage&) { return std::optional<std::string>(); };
    StatusPageModel page(m, pageSetup);

    SessionInfo status;
    status.live = true;
    status.languages = {statusLanguage("de", true, true), statusLanguage("en", true, true, 2),
                        statusLanguage("uk", true, true, 1), statusLanguage("fa", false, false)};
    status.languages[1].voiceRunning = true;
    // The lane's German name has to become "English", while its voice name has brackets of its
    // own. Splitting the composed text at the first closing bracket would tear "Anna (C++)" apart.
    LaneStatus lane;
    lane.code = "en";
    lane.name = "Englisch";
    lane.voice = "Anna (C++)";
    lane.paid = true;
    lane.ready = true;
    status.lanes = std::vector<LaneStatus>{lane};
    ElevenCreditsStatus eleven;
    eleven.known = true;
    eleven.left = 500;
    status.elevenCredits = eleven;
    m.applyStatus(status);

    // English and Ukrainian have text running, but a voice runs for English alone, hence 2 and 1.
    // The name "N-fa" has no English wording and passes through as it is.
    const QVariantMap voices = page.voices();
    EXPECT_EQ(voices["summary"].toString(), "2 text · 1 voice");
    EXPECT_EQ(voices["voicesNow"].toString(), "English (Anna (C++), paid)");
    EXPECT_EQ(voices["voicesNowLabel"].toString(), "Voices now: English (Anna (C++), paid)");
    EXPECT_EQ(voices["idleLabel"].toString(), "1 more without sound (text only) · N-fa");
    EXPECT_EQ(page.credits()["headline"].toString(), "500 credits left");
}

// A service without a recognizer is no healthy "Live": the live page and the status page's
// hints say that nothing is recognised and what to put where.
TEST_F(AppModelFixture, PagesSayWhenNothingIsRecognised)
{
    auto& m = make();
    LivePageModel live(m);
    StatusPageSetup pageSetup;
    pageSetup.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
    pageSetup.fallbackRecognizer = [](const SourceLanguage&) { return std::optional<std::string>(); };
    StatusPageModel page(m, pageSetup);
    int hints = 0;
    QObject::connect(&page, &StatusPageModel::noRecognitionChanged, [&] { ++hints; });

    SessionInfo status;
    status.live = true;
    status.languages = {statusLanguage("de", true, true)};
    // A name and no problem means a working recognizer, and its name is appended to the source
    // line.
    status.recognizer = RecognizerStatus{"Whisper base", std::nullopt};
    m.applyStatus(status);
    EXPECT_EQ(live.controlBar().title, "Live");
    EXPECT_EQ(live.sourceLine().toStdString(), "Quellsprache: DE · Whisper base");
    EXPECT_FALSE(page.noRecognition()["shown"].toBool());

    // The service speaks of a file to be put in a folder. The pages replace that with the way to
    // the download and keep just the language, upper-cased.
    const std::string problem = "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen";
    status.recognizer = RecognizerStatus{"", problem};
    m.applyStatus(status);
    EXPECT_EQ(live.controlBar().title, "Live – keine Spracherkennung");
    EXPECT_EQ(live.controlBar().dot, Tone::red);
    // With an empty recognizer name the source line ends after the language, without a dangling
    // separator.
    EXPECT_EQ(live.sourceLine().toStdString(), "Quellsprache: DE");
    const std::string toDownload =
        "Kein Sprachmodell für DE: auf der Seite „Eingang“ unter „Sprachmodell“ herunterladen";
    // Both pages share the middle part: the live page puts a lead-in before it, the status page's
    // hint adds the restart of the session behind it.
    EXPECT_EQ(live.partialText().toStdString(), "Es wird nichts erkannt: " + toDownload);
    ASSERT_TRUE(page.noRecognition()["shown"].toBool());
    EXPECT_EQ(page.noRecognition()["title"].toString(),
              "Keine Spracherkennung: es wird nichts erkannt und nichts übersetzt");
    EXPECT_EQ(page.noRecognition()["text"].toString().toStdString(), toDownload + ", dann die Sitzung neu starten.");
    EXPECT_TRUE(page.noRecognition()["toModel"].toBool());
    // The healthy first status sent no signal and the repeated problem below sends none either, so
    // a hint is not redrawn with each snapshot.
    EXPECT_EQ(hints, 1);
    m.applyStatus(status);
    EXPECT_EQ(hints, 1);
}

// The translator model's download says how long it still takes, by its pace so far.
TEST_F(AppModelFixture, TheTranslatorModelsDownloadGivesItsTimeLeft)
{
    auto& m = make();
    StatusPageSetup pageSetup;
    pageSetup.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
    pageSetup.fallbackRecognizer = [](const SourceLanguage&) { return std::optional<std::string>(); };
    StatusPageModel page(m, pageSetup);
    SessionInfo status;
    OnDeviceTranslatorStatus onDevice;
    onDevice.chosen = "google/flan-t5-base";
    // The first reading gives a share but no pace, so the text ends after the percentage.
    onDevice.download = SpeechModelDownload{"google/flan-t5-base", 0.1, true, false, std::nullopt};
    status.onDeviceTranslation = onDevice;
    m.applyStatus(status);
    EXPECT_EQ(page.onDevice()["text"].toString(), "google/flan-t5-base wird geladen: 10 %");
    // Ten seconds for the step from 0.1 to 0.2 make 0.01 a second; the 0.8 still to come then take
    // 80 s.
    clock->advance(10);
    status.onDeviceTranslation->download.fraction = 0.2;
    m.applyStatus(status);
    EXPECT_EQ(page.onDevice()["text"].toString(), "google/flan-t5-base wird geladen: 20 % \u00b7 noch etwa 80 s");
    EXPECT_TRUE(page.onDevice()["running"].toBool());
}

// A microphone pulled out is told on the live page too, once, and goes with its mending.
TEST_F(AppModelFixture, TheLivePageListsWhatFailedAsTheStatusPageDoes)
{
    auto& m = make();
    LivePageModel live(m);
    int changes = 0;
    QObject::connect(&live, &LivePageModel::hintsChanged, [&] { ++changes; });
    SessionInfo status;
    status.live = true;
    // Sent twice below, the hint counts as one change. Its removal is the second, so the line goes
    // away without anyone dismissing it.
    status.systemHints = {"Mikrofon „USB Audio“ fehlt – es wird nichts gehört"};
    m.applyStatus(status);
    EXPECT_EQ(live.hints(), QStringList{"Mikrofon „USB Audio“ fehlt – es wird nichts gehört"});
    m.applyStatus(status);
    EXPECT_EQ(changes, 1);
    status.systemHints.clear();
    m.applyStatus(status);
    EXPECT_TRUE(live.hints().isEmpty());
    EXPECT_EQ(changes, 2);
}

TEST_F(AppModelFixture, ReloadNoteStaysFourSecondsAndPortTextMustBeAWholeNumber)
{
    auto& m = make();
    StatusPageModel page(m);
    page.reloadVisitors();
    // The note comes asynchronously, so the test waits for it before moving the clock; its four
    // seconds are then measured from its appearance, 3.9 + 0.1.
    ASSERT_TRUE(until([&] { return !page.reloadNote().isEmpty(); }));
    EXPECT_EQ(page.reloadNote(), "Server ist aus");
    clock->advance(3.9);
    EXPECT_FALSE(page.reloadNote().isEmpty());
    clock->advance(0.1);
    EXPECT_TRUE(page.reloadNote().isEmpty());

    page.setPortText("9100");
    EXPECT_EQ(m.port(), 9100);
    // A parser that stops at the first letter would read 91 here. The text is refused as a whole
    // and the port stays 9100.
    page.setPortText("91x");
    EXPECT_EQ(m.port(), 9100);
    // The choice is written to the stored settings at once, not just held by the page.
    page.setAddressesExpanded(false);
    EXPECT_EQ(defaults->boolValue("addresses.expanded"), false);
    EXPECT_FALSE(page.addressesExpanded());

    // The output page reads the devices afresh each time it is shown.
    engine->devices = {AudioDeviceInfo{"mic", "Mikro", 2}};
    // Two visits have to lead to at least two questions to the engine, which a remembered device
    // list would not give. The answer arrives later, hence the wait.
    page.outputShown();
    page.outputShown();
    ASSERT_TRUE(until([&] { return engine->count("audioDevices") >= 2 && m.devices().size() == 1; }));
}

TEST_F(AppModelFixture, KeysHintIsAskedAgainWhenThePageComesBack)
{
    bool eleven = false;
    auto s = setup();
    // The lambda captures the flag by reference, so changing it later plays the part of a key
    // entered while the page exists.
    s.serviceSet = [&](const std::string& kind) { return kind == "claude" || eleven; };
    auto& m = make(std::move(s));
    StatusPageModel page(m);
    EXPECT_EQ(page.keysView().state, "fehlt: ElevenLabs");
    eleven = true;
    // The key is there by now, but the page still gives its earlier answer: reading the view does
    // not ask again, coming on screen does.
    EXPECT_EQ(page.keysView().state, "fehlt: ElevenLabs");
    page.setActive(true);
    EXPECT_EQ(page.keysView().state, "beide hinterlegt");
    page.setActive(false);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
