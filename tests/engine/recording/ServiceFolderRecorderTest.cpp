/*
 * Checks the recorder that keeps a service in a folder of its own: audio, transcript, subtitles,
 * session log and cue lines. RecorderRig joins a temporary folder, a clock set by hand and a
 * shared record of the audio written, so a test sets the time, feeds chunks, scenes or sentences,
 * and then reads that record, the session log or the files on disk. Chunk and scene times count
 * seconds from the start, while the clock holds absolute time. Three tests use the real encoder
 * and probe its file with ffprobe, two of them on a small mounted disk that fills up.
 */
#include "engine/recording/ServiceFolderRecorder.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "engine/TinyDisk.hpp"
#include "fakes/ManualClock.hpp"
#include "fakes/RunCommand.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::runAwaitable;

// 2026-12-14 08:30 UTC. The machine's zone names the folders; the tests leave it alone, since
// setting it races with the threads the session tests leave behind.
constexpr double startedAt = 1797237000;

// What the recorder wrote into its audio file, without an encoder.
struct FakeAudio {
    // Bit rates the fake opener turns down, which makes the recorder try its next one.
    std::vector<int> refusedBitRates;
    bool failWrites = false;
    // Stays 0 as long as no file was opened. The rate and bit rate are noted only after the opener
    // has accepted them.
    int openedRate = 0;
    int openedBitRate = 0;
    std::int64_t frames = 0;
    // Shows how long silence is handed over: in blocks, or as one huge buffer.
    std::size_t largestWrite = 0;
    bool closed = false;
    // Set by the test, independent of `frames`, because an encoder may have taken more sound than
    // has reached the disk.
    double secondsOnDisk = 0;
};

// Writes into a record shared with the rig, so a test can still read the results after the
// recorder has dropped its file object.
class FakeAudioFile final : public RecordingAudioFile {
public:
    explicit FakeAudioFile(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}
    void write(std::span<const std::int16_t> samples) override
    {
        // Throws before counting, so a refused write leaves `frames` as it was.
        if (audio_->failWrites) throw RecordingAudioError("Platte voll");
        audio_->frames += static_cast<std::int64_t>(samples.size());
        audio_->largestWrite = std::max(audio_->largestWrite, samples.size());
    }
    void close() override { audio_->closed = true; }
    double secondsOnDisk() const override { return audio_->secondsOnDisk; }

private:
    std::shared_ptr<FakeAudio> audio_;
};

// The clock starts at the session's start, so session time is 0 until a test calls at(). Each rig
// has its own folder and audio record, and recorders made from the same rig share both.
struct RecorderRig {
    test::TempDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(startedAt);
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();

    ServiceFolderRecorder::Options options(bool realAudio = false) const
    {
        ServiceFolderRecorder::Options o;
        o.clock = clock;
        // An hour lies beyond the latest clock time set in these tests, 600 s, so the files appear
        // when a test asks for a checkpoint or finishes.
        o.checkpointSeconds = 3600;
        // With `realAudio` the opener is left at the recorder's default. Otherwise the lambda
        // keeps its own share of the audio record.
        if (!realAudio)
            o.openAudio = [audio = audio](const fs::path&, int rate,
                                          int bitRate) -> std::unique_ptr<RecordingAudioFile> {
                if (std::count(audio->refusedBitRates.begin(), audio->refusedBitRates.end(), bitRate))
                    throw RecordingAudioError("Bitrate " + std::to_string(bitRate) + " abgelehnt");
                audio->openedRate = rate;
                audio->openedBitRate = bitRate;
                return std::make_unique<FakeAudioFile>(audio);
            };
        return o;
    }
    std::shared_ptr<ServiceFolderRecorder> make(bool realAudio = false)
    {
        return ServiceFolderRecorder::create(dir.path(), startedAt, options(realAudio));
    }
    // Wall clock at `seconds` after the start.
    void at(double seconds) { clock->set(startedAt + seconds); }
};

AudioChunk chunkAt(double time, double seconds = 0.1, double rate = 48000)
{
    AudioChunk c;
    c.sampleRate = rate;
    c.time = time;
    // Rounded, not cut off: a product such as 0.1 * rate may land just below the whole number, and
    // truncating would lose a sample. The defaults give 4800 samples.
    c.samples.assign(static_cast<std::size_t>(std::llround(seconds * rate)), 1000);
    return c;
}

// Reads the log from the recorder itself, so the errors and gaps can be checked before any file is
// written.
RecordingLog logOf(const std::shared_ptr<ServiceFolderRecorder>& r) { return runAwaitable(r->sessionLog()); }

std::vector<std::string> errorsOf(const std::shared_ptr<ServiceFolderRecorder>& r)
{
    std::vector<std::string> messages;
    for (const auto& e : logOf(r).errors) messages.push_back(e.message);
    return messages;
}

JSON fileJSON(const fs::path& path) { return JSON::parse(test::readText(path)); }

TEST(ServiceFolderRecorder, FoldersOfOneMinuteGetCounters)
{
    RecorderRig rig;
    // Declarators in one declaration are evaluated in order, so `a` gets the plain name, `b` the
    // "-2" and `c` the "-3".
    auto a = rig.make(), b = rig.make(), c = rig.make();
    const std::string name = ServiceFolderRecorder::directoryName(startedAt);
    // Compares the date alone, since the hour depends on the machine's zone. 08:30 UTC falls on
    // the same day in zones from UTC-8 to UTC+14.
    EXPECT_EQ(name.substr(0, 10), "2026-12-14");
    EXPECT_EQ(a->directory().filename(), name);
    EXPECT_EQ(b->directory().filename(), name + "-2");
    EXPECT_EQ(c->directory().filename(), name + "-3");
    EXPECT_EQ(ServiceFolderRecorder::date(name + "-3"), startedAt);
    // Counters begin at 2, so "-1" is no name the recorder gives and yields no date. Purging
    // relies on this to leave such folders alone.
    EXPECT_FALSE(ServiceFolderRecorder::date(name + "-1"));
    EXPECT_TRUE(fs::is_empty(a->directory()));
}

TEST(ServiceFolderRecorder, AFolderThatCannotBeMadeThrows)
{
    RecorderRig rig;
    // An ordinary file stands where the parent folder should be, so no folder can be made below
    // it.
    test::writeText(rig.dir / "file", "x");
    try {
        (void)ServiceFolderRecorder::create(rig.dir / "file", startedAt, rig.options());
        FAIL();
    } catch (const RecorderError& e) {
        EXPECT_EQ(e.kind(), RecorderError::Kind::cannotCreateDirectory);
    }
}

// The room a killed recorder kept for its text is given back at the next start of a recording;
// that of a recorder still at work stays.
TEST(ServiceFolderRecorder, AReserveNoRecorderHoldsIsRemovedAtTheNextStart)
{
    RecorderRig rig;
    const fs::path old = rig.dir / "2026-11-30_10-00";
    fs::create_directories(old);
    test::writeText(old / ".platzreserve", std::string(4096, '\0'));
    test::writeText(old / "transcript.json", "[]");
    auto working = rig.make();
    // A new folder is empty, as the test of the counters shows, so the reserve is there only once
    // the recorder has taken a chunk.
    runAwaitable(working->append(chunkAt(0)));
    ASSERT_TRUE(fs::exists(working->directory() / ".platzreserve"));
    EXPECT_FALSE(fs::exists(old / ".platzreserve"));
    EXPECT_TRUE(fs::exists(old / "transcript.json"));

    // Starting another recorder clears out abandoned reserves again. The one of `working` must
    // survive this, and goes when its own recorder finishes.
    auto next = rig.make();
    EXPECT_TRUE(fs::exists(working->directory() / ".platzreserve")) << "held by a recorder at work";
    runAwaitable(working->finish());
    EXPECT_FALSE(fs::exists(working->directory() / ".platzreserve"));
}

TEST(ServiceFolderRecorder, ALateFirstChunkIsPrecededBySilenceInSecondBlocks)
{
    RecorderRig rig;
    auto r = rig.make();
    // The clock stands just past the chunk's end at 120.1 s, so the long gap is believable and not
    // capped.
    rig.at(120.2);
    runAwaitable(r->append(chunkAt(120.0)));
    // 120 s of silence are 5,760,000 samples, and the chunk adds 4800, together 5,764,800 or 120.1
    // s. Written in blocks of at most 48,000, the silence needs no buffer of its full length.
    EXPECT_EQ(rig.audio->frames, 120 * 48000 + 4800);
    EXPECT_LE(rig.audio->largestWrite, 48000u);
    EXPECT_DOUBLE_EQ(runAwaitable(r->audioSeconds()), 120.1);
    EXPECT_EQ(rig.audio->openedBitRate, 64000);
    EXPECT_EQ(rig.audio->openedRate, 48000);
}

TEST(ServiceFolderRecorder, JitterMakesNoSilenceAndBrokenTimesMakeNoGap)
{
    RecorderRig rig;
    auto r = rig.make();
    rig.at(1);
    runAwaitable(r->append(chunkAt(0.0)));
    // The sound written so far ends at 0.1 s. Half a chunk is 0.05 s, so a delay of 0.049 s is
    // taken as jitter and the chunk follows directly.
    runAwaitable(r->append(chunkAt(0.149))); // 0.049 s late: less than half a chunk
    runAwaitable(r->append(chunkAt(0.17)));  // early: overlaps are not trimmed
    // A time that is not a number, negative or infinite says nothing about a gap. The sound itself
    // is kept, so all six chunks count: 6 * 4800 samples, and no error is logged.
    runAwaitable(r->append(chunkAt(std::numeric_limits<double>::quiet_NaN())));
    runAwaitable(r->append(chunkAt(-5)));
    runAwaitable(r->append(chunkAt(std::numeric_limits<double>::infinity())));
    EXPECT_EQ(rig.audio->frames, 6 * 4800);
    EXPECT_TRUE(errorsOf(r).empty());
}

TEST(ServiceFolderRecorder, AGapFarAheadOfTheClockIsCapped)
{
    RecorderRig rig;
    auto r = rig.make();
    rig.at(10);
    // The clock says 10 s, and 60 s of leeway are allowed on top, so silence runs to 70 s:
    // 1,120,000 samples at 16 kHz, then 1600 of the chunk. Without the cap one bad time would
    // write a thousand million seconds of silence.
    runAwaitable(r->append(chunkAt(1e9, 0.1, 16000)));
    EXPECT_EQ(rig.audio->frames, (10 + 60) * 16000 + 1600);
    EXPECT_EQ(errorsOf(r),
              std::vector<std::string>{
                  "Audio-Lücke von 1000000000 s auf 70 s gekürzt: Chunk-Zeit 1000000000 s liegt hinter der Uhr"});
}

TEST(ServiceFolderRecorder, AnotherRateIsDroppedChunkByChunk)
{
    RecorderRig rig;
    auto r = rig.make();
    runAwaitable(r->append(chunkAt(0)));
    // The first chunk fixed the file's rate at 48,000 Hz. Both chunks at the other rate are
    // dropped, each with its own entry in the log.
    runAwaitable(r->append(chunkAt(0.1, 0.1, 44100)));
    runAwaitable(r->append(chunkAt(0.2, 0.1, 44100)));
    EXPECT_EQ(rig.audio->frames, 4800);
    EXPECT_EQ(errorsOf(r), std::vector<std::string>(2, "Audio-Rate wechselte von 48000 auf 44100 Hz, Chunk verworfen"));
}

TEST(ServiceFolderRecorder, BitRateFallsBackAndAudioFailureEndsOnlyTheAudio)
{
    {
        RecorderRig rig;
        // The first choice is refused, so the recorder goes down to 48,000 and notes in
        // session.json the rate it really got.
        rig.audio->refusedBitRates = {64000};
        auto r = rig.make();
        runAwaitable(r->append(chunkAt(0)));
        runAwaitable(r->finish());
        EXPECT_EQ(rig.audio->openedBitRate, 48000);
        EXPECT_EQ(fileJSON(r->directory() / "session.json")["audioBitRate"], 48000);
        EXPECT_TRUE(rig.audio->closed);
    }
    {
        RecorderRig rig;
        // With both rates refused there is no audio file. The second append must not try again or
        // log again, so one error remains, naming the last rate tried.
        rig.audio->refusedBitRates = {64000, 48000};
        auto r = rig.make();
        runAwaitable(r->append(chunkAt(0)));
        runAwaitable(r->append(chunkAt(0.1)));
        EXPECT_EQ(errorsOf(r),
                  std::vector<std::string>{"Audio-Datei konnte nicht geschrieben werden: Bitrate 48000 abgelehnt"});
    }
    {
        RecorderRig rig;
        auto r = rig.make();
        runAwaitable(r->append(chunkAt(0)));
        rig.audio->failWrites = true;
        runAwaitable(r->append(chunkAt(0.1)));
        // Writing would work again from here, but the audio has ended for good: the third chunk
        // adds no frames, and the log keeps 0.1 s. The sentence recorded afterwards still reaches
        // the transcript.
        rig.audio->failWrites = false;
        runAwaitable(r->append(chunkAt(0.2)));
        runAwaitable(r->record(Sentence(1, SourceLanguage::de(), "Gott ist treu", 0.0, 1.0)));
        runAwaitable(r->finish());
        EXPECT_EQ(rig.audio->frames, 4800);
        EXPECT_DOUBLE_EQ(fileJSON(r->directory() / "session.json")["audioSeconds"].get<double>(), 0.1);
        EXPECT_EQ(fileJSON(r->directory() / "transcript.json").size(), 1u);
    }
}

// The hint counts what the disk kept, not what the encoder was given: a disk that fills before
// the first fragment leaves no sound at all, and saying "from 10 s" would promise ten seconds.
TEST(ServiceFolderRecorder, AFailedAudioWriteSaysHowMuchSoundTheDiskKept)
{
    // The kept time is cut down to whole seconds: 23.7 gives "ab 23 s", and 0.6 gives 0, which is
    // told as no sound kept at all.
    const std::pair<double, const char*> cases[] = {
        {0, "kein Ton gesichert;"}, {0.6, "kein Ton gesichert;"}, {23.7, "der Ton ab 23 s fehlt;"}};
    for (const auto& [kept, phrase] : cases) {
        RecorderRig rig;
        auto r = rig.make();
        std::vector<std::string> texts;
        ServiceRecorder::FailureReports reports;
        reports.failed = [&](std::string, std::string text) { texts.push_back(std::move(text)); };
        r->reportFailuresTo(std::move(reports));
        // Thirty seconds are handed over, more than any of the cases keeps, so a hint built from
        // that number would show up as wrong.
        runAwaitable(r->append(chunkAt(0, 30)));
        // Has to be set before the failing write, since the report is put together when the write
        // fails.
        rig.audio->secondsOnDisk = kept;
        rig.audio->failWrites = true;
        runAwaitable(r->append(chunkAt(30)));
        ASSERT_EQ(texts.size(), 1u) << kept;
        EXPECT_NE(texts[0].find(phrase), std::string::npos) << kept << ": " << texts[0];
    }
}

TEST(ServiceFolderRecorder, TheSwitchOpensAGapAndTheNextChunkCatchesUp)
{
    RecorderRig rig;
    auto r = rig.make();
    runAwaitable(r->noteScene(Scene::sermon, 0));
    runAwaitable(r->append(chunkAt(0)));
    rig.at(300);
    runAwaitable(r->setEnabled(false));
    // Arrives while the switch is off and is not written. Its time falls inside the gap, and
    // silence takes its place later.
    runAwaitable(r->append(chunkAt(330)));
    rig.at(360);
    runAwaitable(r->setEnabled(true));
    EXPECT_TRUE(runAwaitable(r->isRecording()));
    runAwaitable(r->append(chunkAt(360)));
    // The gap runs from the switching off at 300 to the switching on at 360. The next chunk fills
    // up from 0.1 s to 360 s, so the file holds 360 * 48,000 + 4800 samples and stays in step with
    // the session.
    EXPECT_EQ(logOf(r).gaps, (std::vector<RecordingLog::Gap>{{300, 360.0, "switch"}}));
    EXPECT_EQ(rig.audio->frames, 360 * 48000 + 4800);
}

TEST(ServiceFolderRecorder, SwitchAndSceneHoldingTogetherMakeOneGap)
{
    RecorderRig rig;
    auto r = rig.make();
    // The pause stops the recording at 100, before the switch is touched. The gap therefore bears
    // the reason "scene" for its whole length.
    runAwaitable(r->noteScene(Scene::pause, 100));
    rig.at(150);
    runAwaitable(r->setEnabled(false));
    runAwaitable(r->setEnabled(true));
    // The switch is on again, but the pause still holds. Recording goes on when neither of the two
    // stands against it, here with the song at 200.
    EXPECT_FALSE(runAwaitable(r->isRecording()));
    runAwaitable(r->noteScene(Scene::song, 200));
    EXPECT_EQ(logOf(r).gaps, (std::vector<RecordingLog::Gap>{{100, 200.0, "scene"}}));
    EXPECT_EQ(logOf(r).scenes.size(), 2u);
}

TEST(ServiceFolderRecorder, TheSameSwitchValueChangesNothing)
{
    RecorderRig rig;
    auto r = rig.make();
    // The switch is on from the start, so this is no change. The checkpoint succeeds with nothing
    // to save and leaves no session.json behind.
    runAwaitable(r->setEnabled(true));
    EXPECT_TRUE(runAwaitable(r->checkpoint()));
    EXPECT_FALSE(fs::exists(r->directory() / "session.json"));
    EXPECT_TRUE(logOf(r).gaps.empty());
}

TEST(ServiceFolderRecorder, FinishClosesAnOpenGapAtTheWallTime)
{
    RecorderRig rig;
    auto r = rig.make();
    runAwaitable(r->noteScene(Scene::intercessions, 50));
    // No scene change ends this gap, so finish() closes it with the clock: 75 s after the start,
    // which is also the 08:31:15 of `finishedAt`.
    rig.at(75);
    runAwaitable(r->finish());
    const JSON log = fileJSON(r->directory() / "session.json");
    EXPECT_EQ(log["gaps"], JSON::parse(R"([{"start": 50, "end": 75, "reason": "scene"}])"));
    EXPECT_EQ(log["finishedAt"], "2026-12-14T08:31:15Z");
    EXPECT_EQ(log["startedAt"], "2026-12-14T08:30:00Z");
    // Without a single chunk no audio file is opened, so length and bit rate are 0 and audio.m4a
    // does not exist.
    EXPECT_EQ(log["audioSeconds"], 0);
    EXPECT_EQ(log["audioBitRate"], 0);
    EXPECT_FALSE(fs::exists(r->directory() / "audio.m4a"));
}

TEST(ServiceFolderRecorder, ListenersKeepTheLatestSampleOfEachMinute)
{
    RecorderRig rig;
    auto r = rig.make();
    // 61 and 119 lie in the same minute, from 60 up to but not including 120. The later sample
    // replaces the earlier one and keeps its own time, 119, while 120 begins the next minute.
    rig.at(61);
    runAwaitable(r->noteListeners({{"en", 1}}));
    rig.at(119);
    runAwaitable(r->noteListeners({{"en", 2}}));
    rig.at(120);
    runAwaitable(r->noteListeners({{"fr", 4}}));
    EXPECT_EQ(logOf(r).listeners, (std::vector<RecordingLog::ListenerSample>{{119, {{"en", 2}}}, {120, {{"fr", 4}}}}));
}

TEST(ServiceFolderRecorder, CheckpointAndFinishWriteTheFiles)
{
    RecorderRig rig;
    auto r = rig.make();
    Sentence first(2, SourceLanguage::de(), "Wer nach Hause/kommt", 3.0, 4.0);
    first.translations["en"] = "Who comes home";
    // Sequence number 2 is recorded before 1 on purpose. The transcript has to come out ordered by
    // number, not by arrival.
    runAwaitable(r->record(first));
    runAwaitable(r->record(Sentence(1, SourceLanguage::de(), "Gott ist treu", 1.0, 2.0)));
    first.translations["fr"] = "Qui rentre";
    // The same number again replaces the sentence recorded before, so a late translation is added
    // without a second entry. Two sentences remain, not three.
    runAwaitable(r->record(first));
    runAwaitable(r->noteEngines("Attrappe", {{"en", "espeak-ng/en"}}));
    // A language with 0 listeners is still listed in the log. The list joins it with "en" and "fr"
    // from the translations, in sorted order.
    runAwaitable(r->noteListeners({{"uk", 0}}));
    EXPECT_TRUE(runAwaitable(r->checkpoint()));

    const std::string text = test::readText(r->directory() / "transcript.json");
    // Looks at the raw text, because a parser turns the escaped slash back into a plain one and
    // the difference would be gone.
    EXPECT_NE(text.find(R"(Hause\/kommt)"), std::string::npos);
    const JSON transcript = JSON::parse(text);
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0]["seq"], 1);
    EXPECT_EQ(transcript[1]["translations"]["fr"], "Qui rentre");
    const JSON log = fileJSON(r->directory() / "session.json");
    EXPECT_EQ(log["languages"], JSON::parse(R"(["en", "fr", "uk"])"));
    EXPECT_EQ(log["sentenceCount"], 2);
    EXPECT_EQ(log["engines"]["voices"]["en"], "espeak-ng/en");
    // A checkpoint leaves the session open: the end time and the subtitle files come with
    // finish().
    EXPECT_FALSE(log.contains("finishedAt"));
    EXPECT_FALSE(fs::exists(r->directory() / "transcript.de.vtt"));

    runAwaitable(r->finish());
    for (const char* code : {"de", "en", "fr"})
        EXPECT_TRUE(fs::exists(r->directory() / (std::string("transcript.") + code + ".vtt"))) << code;
    // The cue carries the sentence's sequence number, 2, not its place in the file. Sentence 1 has
    // no French text and is left out.
    EXPECT_EQ(test::readText(r->directory() / "transcript.fr.vtt"),
              "WEBVTT\n\n2\n00:00:03.000 --> 00:00:04.000\nQui rentre\n");
    // After finish() a checkpoint reports false, a new sentence is ignored, and a second finish()
    // leaves the two sentences as they are.
    EXPECT_FALSE(runAwaitable(r->checkpoint()));
    runAwaitable(r->record(Sentence(3, SourceLanguage::de(), "spät")));
    runAwaitable(r->finish());
    EXPECT_EQ(fileJSON(r->directory() / "transcript.json").size(), 2u);
}

TEST(ServiceFolderRecorder, ALanguageCodeNeverLeavesTheFolder)
{
    RecorderRig rig;
    auto r = rig.make();
    Sentence s(1, SourceLanguage::de(), "Amen", 0.0, 1.0);
    // The code becomes part of a file name, so one with path separators has to be refused. The
    // refusal is logged, and finish() still writes session.json.
    s.translations["../../x"] = "Amen";
    runAwaitable(r->record(s));
    runAwaitable(r->finish());
    EXPECT_FALSE(fs::exists(rig.dir / "x.vtt"));
    const JSON log = fileJSON(r->directory() / "session.json");
    ASSERT_EQ(log["errors"].size(), 1u);
    EXPECT_EQ(log["errors"][0]["message"], "WebVTT ../../x konnte nicht geschrieben werden: ungültiger Sprachcode");
}

TEST(ServiceFolderRecorder, CueLinesAreWholeSortedLinesAlsoAfterFinish)
{
    RecorderRig rig;
    auto r = rig.make();
    Cue cue;
    cue.id = 7;
    cue.reason = "Johannes 3/16";
    rig.at(12.34567);
    // The wall time is kept to the millisecond, 12.34567 becoming .346 in `t`. The session time is
    // kept to hundredths, 12.345 becoming 12.35.
    r->noteCue(cue, 12.345);
    // JSON has no infinity, so the shown time is left out of the line, as is the missing part
    // name.
    r->noteShown("vers-1", std::nullopt, std::numeric_limits<double>::infinity(), 13);
    runAwaitable(r->finish());
    // Cue lines are still accepted after finish(). Here 99.12345 is rounded to 99.123, and 14.004
    // to 14.0.
    r->noteShown("vers-2", "teil-1", 99.12345, 14.004);
    r->flushCues();
    const std::string text = test::readText(r->directory() / "cues.jsonl");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        // Demands a line break after the last line too. A line cut short would fail here instead
        // of being parsed as if it were whole.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("grund":"Johannes 3\/16")"), std::string::npos) << lines[0];
    EXPECT_EQ(JSON::parse(lines[0])["cue"]["grund"], "Johannes 3/16");
    EXPECT_EQ(lines[1], R"({"gezeigt":{"id":"vers-1"},"sitzung":13.0,"t":1797237012.346})");
    EXPECT_EQ(lines[2], R"({"gezeigt":{"id":"vers-2","t":99.123,"teil":"teil-1"},"sitzung":14.0,"t":1797237012.346})");
    EXPECT_EQ(JSON::parse(lines[0])["sitzung"], 12.35);
}

TEST(ServiceFolderRecorder, PurgeDeletesOnlyOldSessionFolders)
{
    RecorderRig rig;
    const fs::path folder = rig.dir / "Aufnahmen";
    // Thirty days before 14 December is 14 November, so the two October folders with proper names
    // are due and the one of 1 December is not. The "-1" name and "notes" yield no session date
    // and stay, however old they are.
    for (const char* name : {"2026-10-01_0930", "2026-10-01_0930-2", "2026-12-01_0930", "2026-10-01_0930-1", "notes"})
        fs::create_directories(folder / name / "inner");
    // The name is old enough, but this is a file and not a folder, so it stays.
    test::writeText(folder / "2026-09-01_0930", "a file");
    fs::create_directories(rig.dir / "elsewhere" / "keep");
    // An old session name that is really a link to another folder. Following it would delete what
    // lies elsewhere, so both the link and its target have to remain.
    fs::create_directory_symlink(rig.dir / "elsewhere", folder / "2026-09-02_0930");
    const auto deleted = ServiceFolderRecorder::purge(folder, 30, startedAt);
    std::vector<std::string> names;
    for (const auto& p : deleted) names.push_back(p.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2026-10-01_0930", "2026-10-01_0930-2"}));
    for (const char* kept : {"2026-12-01_0930", "2026-10-01_0930-1", "notes", "2026-09-01_0930", "2026-09-02_0930"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    EXPECT_TRUE(fs::exists(rig.dir / "elsewhere" / "keep"));
    EXPECT_TRUE(ServiceFolderRecorder::purge(rig.dir / "none", 30, startedAt).empty());
    // A missing folder simply gives an empty list, but the file system's root and the user's home
    // are refused outright, before anything is deleted there.
    EXPECT_THROW(ServiceFolderRecorder::purge("/", 30, startedAt), std::runtime_error);
    if (const char* home = std::getenv("HOME")) {
        EXPECT_THROW(ServiceFolderRecorder::purge(home, 30, startedAt), std::runtime_error);
    }
}

TEST(ServiceFolderRecorder, RealAudioLastsAsLongAsTheSession)
{
    RecorderRig rig;
    auto r = rig.make(true);
    rig.at(6);
    // Thirty chunks of 0.1 s from second 2 on make 3 s of sound after 2 s of silence, 5 s in all.
    for (int i = 0; i < 30; ++i) runAwaitable(r->append(chunkAt(2.0 + 0.1 * i, 0.1, 16000)));
    runAwaitable(r->finish());
    const auto probed = test::runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                         (r->directory() / "audio.m4a").string() + "'");
    ASSERT_EQ(probed.status, 0);
    // The encoder works in whole frames, so the probed length may differ a little. The log counts
    // the samples handed over and is exact.
    EXPECT_NEAR(std::stod(probed.out), 5.0, 0.1);
    EXPECT_EQ(fileJSON(r->directory() / "session.json")["audioSeconds"], 5.0);
}

// The audio grows until the disk is full; the text of the service must still reach it, and the
// audio up to there stay a playable file. What failed is told once, beside the folder's log.
TEST(ServiceFolderRecorder, OnAFullDiskTheTextStillFitsAndTheAudioKeepsWhatWasWritten)
{
    test::TinyDisk disk(2048);
    // Mounting needs rights that not every machine grants. The test is skipped there, as a full
    // disk cannot be staged otherwise.
    if (!disk.available()) GTEST_SKIP() << "no right to mount a small file system";
    RecorderRig rig;
    auto options = rig.options(true);
    auto r = ServiceFolderRecorder::create(disk.path(), startedAt, options);
    std::mutex mutex;
    std::vector<std::string> told;
    std::vector<std::string> texts;
    ServiceRecorder::FailureReports reports;
    reports.failed = [&](std::string file, std::string text) {
        // The lock guards both lists, so a report may come from another thread while the test is
        // reading them.
        std::lock_guard lock(mutex);
        told.push_back(file);
        texts.push_back(std::move(text));
    };
    r->reportFailuresTo(std::move(reports));
    // Later than the last chunk at 299 s, so every chunk time is plausible to the recorder and the
    // file ends because of the disk alone.
    rig.at(400);
    // Five minutes of noise at 64 kbit/s are more than the disk holds (a steady tone would pack
    // into far less).
    std::minstd_rand noise(7);
    for (int second = 0; second < 300; ++second) {
        AudioChunk chunk = chunkAt(second, 1.0, 48000);
        // Spreads the samples over -8000 to 7999. The generator has a fixed seed, so each run
        // writes the same sound.
        for (auto& sample : chunk.samples) sample = static_cast<std::int16_t>(noise() % 16000) - 8000;
        runAwaitable(r->append(std::move(chunk)));
    }
    // The sentences come after the audio has used up the disk, the worst case for the text: it has
    // to fit into the room held back for it.
    for (std::int64_t seq = 1; seq <= 8; ++seq) {
        Sentence sentence(seq, SourceLanguage::de(), "Satz " + std::to_string(seq) + " der Predigt", seq, seq + 1.0);
        sentence.translations["en"] = "Sentence " + std::to_string(seq);
        runAwaitable(r->record(sentence));
    }
    runAwaitable(r->finish());

    const fs::path folder = r->directory();
    EXPECT_EQ(fileJSON(folder / "transcript.json").size(), 8u);
    EXPECT_EQ(fileJSON(folder / "session.json")["sentenceCount"], 8);
    for (const char* code : {"de", "en"})
        EXPECT_TRUE(fs::exists(folder / (std::string("transcript.") + code + ".vtt"))) << code;
    EXPECT_FALSE(fs::exists(folder / ".platzreserve"));
    const auto probed = test::runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                         (folder / "audio.m4a").string() + "'");
    ASSERT_EQ(probed.status, 0) << probed.out;
    // More than 30 s shows that the file can be played although writing broke off, and less than
    // 300 s that the disk really filled.
    EXPECT_GT(std::stod(probed.out), 30.0);
    EXPECT_LT(std::stod(probed.out), 300.0);
    std::lock_guard lock(mutex);
    // Hundreds of chunks follow the failure, yet the operator hears of it once, and no text file
    // is reported as failed.
    EXPECT_EQ(told, std::vector<std::string>{"audio.m4a"});
    // In the operator's words, not the library's.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("Aufnahme: audio.m4a nicht geschrieben (Schreiben: Datenplatte voll)"))
        << texts[0];
}

// Another writer fills the disk mid-service: the next text checkpoint finds no room. The audio
// ends there, so the reserve stays the text's for the rest of the service.
TEST(ServiceFolderRecorder, ADiskFilledByOthersEndsTheAudioAndKeepsTheTextsRoom)
{
    test::TinyDisk disk(2048);
    if (!disk.available()) GTEST_SKIP() << "no right to mount a small file system";
    RecorderRig rig;
    auto r = ServiceFolderRecorder::create(disk.path(), startedAt, rig.options(true));
    std::mutex mutex;
    std::vector<std::string> told;
    ServiceRecorder::FailureReports reports;
    reports.failed = [&](std::string file, std::string text) {
        std::lock_guard lock(mutex);
        told.push_back(file + ": " + text);
    };
    r->reportFailuresTo(std::move(reports));
    rig.at(600);
    std::minstd_rand noise(7);
    int second = 0;
    // Goes on from where the last call stopped, so the second stretch joins the first without a
    // gap in the chunk times.
    auto audio = [&](int seconds) {
        for (int end = second + seconds; second < end; ++second) {
            AudioChunk chunk = chunkAt(second, 1.0, 48000);
            for (auto& sample : chunk.samples) sample = static_cast<std::int16_t>(noise() % 16000) - 8000;
            runAwaitable(r->append(std::move(chunk)));
        }
    };
    std::int64_t seq = 0;
    auto sentences = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++seq;
            Sentence sentence(seq, SourceLanguage::de(),
                              "Satz " + std::to_string(seq) +
                                  " der Predigt mit einigen "
                                  "Worten mehr, wie eine Predigt sie hat",
                              seq, seq + 1.0);
            sentence.translations["en"] = "Sentence " + std::to_string(seq) + " of the sermon";
            runAwaitable(r->record(sentence));
        }
        // Each batch ends with a checkpoint, which writes the grown transcript to disk. This is
        // the moment at which a full disk is noticed.
        runAwaitable(r->checkpoint());
    };
    audio(10);
    sentences(5);
    // The order matters: 10 s of sound and a first checkpoint succeed, then the disk fills, and
    // the next checkpoint finds no room. The recorder gives up the audio at that point, hence "ab
    // 10 s" in the report.
    disk.fill();
    sentences(5);
    // Five more minutes: the audio would have taken the reserve long before.
    audio(300);
    // With 5 and 5 before, this makes 70 sentences. The transcript has grown well past its size
    // when the disk filled, so its room must have been kept free of audio all along.
    sentences(60);
    runAwaitable(r->finish());

    const fs::path folder = r->directory();
    EXPECT_EQ(fileJSON(folder / "transcript.json").size(), 70u);
    EXPECT_EQ(fileJSON(folder / "session.json")["sentenceCount"], 70);
    for (const char* code : {"de", "en"})
        EXPECT_TRUE(fs::exists(folder / (std::string("transcript.") + code + ".vtt"))) << code;
    std::lock_guard lock(mutex);
    ASSERT_EQ(told.size(), 1u) << "only the audio fails: " << ::testing::PrintToString(told);
    EXPECT_TRUE(told[0].starts_with("audio.m4a: Aufnahme: audio.m4a nicht geschrieben (Datenplatte voll), der Ton "
                                    "ab 10 s fehlt"))
        << told[0];
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
