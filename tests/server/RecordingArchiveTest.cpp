/*
 * Runs RecordingArchive against real folders, files and symbolic links in a temporary directory.
 * Each test builds its own ArchiveRig, lays out session folders with session() and
 * test::writeText, then compares what the archive reports with literal values. Some tests rewrite
 * a file between two calls on the same archive and expect the new content, so results must follow
 * the disk. Bad input is expected to show up as empty lists, zeros or empty optionals, not as
 * exceptions.
 */
#include "server/RecordingArchive.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// The member order matters: archive is built from dir.path(), so dir must be declared first, and
// it also outlives archive on destruction. The fixed time zone makes folder names give the same
// instant on every machine: 09:30 on 12 May in Berlin is 07:30 UTC, or 1715499000.
struct ArchiveRig {
    test::TempDir dir;
    test::ScopedTimeZone berlin{"Europe/Berlin"};
    RecordingArchive archive{dir.path()};

    fs::path session(const std::string& name)
    {
        fs::create_directories(dir / name);
        return dir / name;
    }
};

// Reducing entries to their ids lets one comparison check both which sessions are listed and in
// which order.
std::vector<std::string> ids(const std::vector<RecordingArchive::Entry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

TEST(RecordingArchive, ListsSessionFoldersNewestFirst)
{
    ArchiveRig rig;
    // The rejected names each break the pattern in one way: a suffix that is no number, a dash
    // with nothing after it, a time of three digits. Creation order is not the expected order, so
    // the listing has to sort.
    for (const char* name : {"2024-05-12_0930", "2024-05-12_0930-2", "2024-05-13_0800", "notes", ".hidden",
                             "2024-05-12_0930-x", "2024-05-12_0930-", "2024-05-12_093", "2024-05-12_0930-1"})
        rig.session(name);
    // A well-formed name is not enough. This plain file and the directory link below carry the two
    // newest dates, so either would head the list if it were accepted.
    test::writeText(rig.dir / "2024-05-14_0800", "a file");
    fs::create_directory_symlink(rig.dir / "notes", rig.dir / "2024-05-15_0800");
    // Within the same minute a higher suffix counts as newer and the bare name as oldest.
    EXPECT_EQ(ids(rig.archive.entries(100)), (std::vector<std::string>{"2024-05-13_0800", "2024-05-12_0930-2",
                                                                       "2024-05-12_0930-1", "2024-05-12_0930"}));
    EXPECT_EQ(ids(rig.archive.entries(2)), (std::vector<std::string>{"2024-05-13_0800", "2024-05-12_0930-2"}));
    EXPECT_TRUE(rig.archive.entries(0).empty());
    EXPECT_TRUE(rig.archive.entries(-5).empty());
    // A missing root folder reads as an empty archive.
    EXPECT_TRUE(RecordingArchive{rig.dir / "missing"}.entries(10).empty());
    EXPECT_FALSE(rig.archive.exists("2024-05-15_0800"));
}

TEST(RecordingArchive, TheRunningServiceIsLeftOutAndAnOlderOneTakesItsPlace)
{
    ArchiveRig rig;
    for (const char* name : {"2024-05-11_0930", "2024-05-12_0930", "2024-05-13_0930"}) rig.session(name);
    struct Case {
        std::int64_t limit;
        std::optional<std::string> except;
        std::vector<std::string> ids;
    };
    // The excepted session is removed before the limit is applied: with limit 2 and the 13th left
    // out, the 12th and 11th come back, not the 12th alone. An exception that lies beyond the
    // limit or matches no folder changes nothing.
    for (const auto& c :
         {Case{2, std::nullopt, {"2024-05-13_0930", "2024-05-12_0930"}},
          Case{2, "2024-05-13_0930", {"2024-05-12_0930", "2024-05-11_0930"}},
          Case{2, "2024-05-11_0930", {"2024-05-13_0930", "2024-05-12_0930"}},
          Case{2, "2024-05-01_0930", {"2024-05-13_0930", "2024-05-12_0930"}},
          Case{5, "2024-05-12_0930", {"2024-05-13_0930", "2024-05-11_0930"}}, Case{0, "2024-05-13_0930", {}}})
        EXPECT_EQ(ids(rig.archive.entries(c.limit, c.except)), c.ids) << c.limit << " " << c.except.value_or("-");
}

TEST(RecordingArchive, DescribesASession)
{
    ArchiveRig rig;
    const auto dir = rig.session("2024-05-12_0930");
    test::writeText(dir / "session.json",
                    R"({"startedAt": "2024-05-12T07:30:00Z", "finishedAt": null, "sentenceCount": 12,
                        "audioSeconds": 1234.56, "languages": ["en", "fr"]})");
    // The audio file is empty and hasAudio is still expected, so its presence counts and not its
    // size.
    test::writeText(dir / "audio.m4a", "");
    // The bare transcript.vtt is listed as the empty language, which sorts before "en"; the .bak
    // name must not be taken for a subtitle file.
    for (const char* name : {"transcript.en.vtt", "transcript.fr.vtt", "transcript.vtt.bak", "transcript.vtt"})
        test::writeText(dir / name, "WEBVTT\n");
    const auto e = rig.archive.entry("2024-05-12_0930");
    EXPECT_EQ(e.sentenceCount, 12);
    EXPECT_EQ(e.audioSeconds, 1234.56);
    EXPECT_EQ(e.languages, (std::vector<std::string>{"en", "fr"}));
    EXPECT_TRUE(e.hasAudio);
    // finishedAt is null above, so this flag must not be read as "finishedAt has a value".
    EXPECT_TRUE(e.finished);
    EXPECT_EQ(e.vtt, (std::vector<std::string>{"", "en", "fr"}));
    // The JSON form rounds the audio length to one decimal, 1234.56 to 1234.6, while the entry
    // keeps the full value. It also carries the start twice, as UTC text and as seconds.
    EXPECT_EQ(e.json(), JSON::parse(R"({"id": "2024-05-12_0930", "sentences": 12, "languages": ["en", "fr"],
        "audio": true, "finished": true, "vtt": ["", "en", "fr"], "date": "2024-05-12T07:30:00Z",
        "t": 1715499000.0, "audioSeconds": 1234.6})"));
    EXPECT_EQ(rig.archive.startedAt("2024-05-12_0930"), 1715499000.0);
}

TEST(RecordingArchive, DamagedLinkedOrOversizedFilesGiveDefaults)
{
    ArchiveRig rig;
    const auto plain = rig.session("2024-05-12_0930");
    auto e = rig.archive.entry("2024-05-12_0930");
    EXPECT_EQ(e.sentenceCount, 0);
    EXPECT_FALSE(e.audioSeconds);
    EXPECT_FALSE(e.finished);
    // With no session.json the start comes from the folder name, read as local time.
    EXPECT_EQ(e.date, 1715499000.0);

    const auto wrong = rig.session("2024-05-12_1000");
    // Mistyped values are dropped, not converted: 2.5 is not cut to 2 and "1" does not become a
    // number. A single non-text element discards the whole language list, "en" included.
    test::writeText(wrong / "session.json", R"({"sentenceCount": 2.5, "languages": ["en", 3], "audioSeconds": "1"})");
    e = rig.archive.entry("2024-05-12_1000");
    EXPECT_EQ(e.sentenceCount, 0);
    EXPECT_TRUE(e.languages.empty());
    EXPECT_FALSE(e.audioSeconds);

    const auto linked = rig.session("2024-05-12_1100");
    // The link target is valid JSON with a telling count, so following the link would show up as
    // 99 instead of 0.
    test::writeText(rig.dir / "secret.json", R"({"sentenceCount": 99, "finishedAt": 1})");
    fs::create_symlink(rig.dir / "secret.json", linked / "session.json");
    fs::create_symlink(rig.dir / "secret.json", linked / "transcript.json");
    fs::create_symlink(rig.dir / "secret.json", linked / "transcript.en.vtt");
    e = rig.archive.entry("2024-05-12_1100");
    EXPECT_EQ(e.sentenceCount, 0);
    EXPECT_TRUE(e.vtt.empty());
    EXPECT_TRUE(rig.archive.transcript("2024-05-12_1100").empty());
    EXPECT_FALSE(rig.archive.subtitleFile("2024-05-12_1100", "en"));

    const auto big = rig.session("2024-05-12_1200");
    // The text is well-formed and the padding alone already fills sessionLogLimit, so the 0 below
    // can come only from the size check and not from a parse error.
    test::writeText(big / "session.json",
                    R"({"sentenceCount": 5, "pad": ")" + std::string(RecordingArchive::sessionLogLimit, 'x') + "\"}");
    EXPECT_EQ(rig.archive.entry("2024-05-12_1200").sentenceCount, 0);
    (void)plain;
}

TEST(RecordingArchive, ReadsTranscriptsBack)
{
    ArchiveRig rig;
    const auto dir = rig.session("2024-05-12_0930");
    // The sentences stand out of order to show the sorting by seq. Those with a text seq or none
    // are dropped one by one, while a bad detail costs just itself: the source "1x" falls back to
    // "de", and the numeric translation "x" disappears beside "fr".
    test::writeText(dir / "transcript.json", R"([
        {"seq": 3, "text": "drei", "source": "en", "start": 3.5, "translations": {"fr": "trois", "x": 1}},
        {"seq": 1, "text": "eins", "source": "1x", "isQuote": true, "quoteReference": "Joh 3,16",
         "timestamps": {"speechEnd": 1.5, "recognized": 1.7, "translated": {"en": 2}}},
        {"seq": "4", "text": "vier"},
        {"seq": 2, "text": "zwei", "failed": true},
        {"text": "ohne Nummer"}
    ])");
    const auto sentences = rig.archive.transcript("2024-05-12_0930");
    ASSERT_EQ(sentences.size(), 3u);
    EXPECT_EQ(sentences[0].seq, 1);
    EXPECT_EQ(sentences[0].source.rawValue, "de");
    EXPECT_TRUE(sentences[0].isQuote);
    EXPECT_EQ(sentences[0].quoteReference, "Joh 3,16");
    EXPECT_EQ(sentences[0].timestamps.recognized, 1.7);
    EXPECT_TRUE(sentences[0].timestamps.translated.empty());
    EXPECT_TRUE(sentences[1].failed);
    EXPECT_EQ(sentences[2].source.rawValue, "en");
    EXPECT_EQ(sentences[2].start, 3.5);
    EXPECT_EQ(sentences[2].translations, (std::map<std::string, std::string>{{"fr", "trois"}}));

    // An element that is no object voids the whole transcript, unlike an object lacking a field,
    // which is skipped alone. The same holds for the text cut off below.
    test::writeText(dir / "transcript.json", R"([{"seq": 1, "text": "eins"}, 2])");
    EXPECT_TRUE(rig.archive.transcript("2024-05-12_0930").empty());
    test::writeText(dir / "transcript.json", R"([{"seq": 1, "text": "ei)");
    EXPECT_TRUE(rig.archive.transcript("2024-05-12_0930").empty());
}

// The transcript is read as a stream, not as a value tree; these are the cases where the two
// could part: the last of two equal keys wins, and a container where a field's value stands
// makes the field absent.
TEST(RecordingArchive, TranscriptFieldsFollowTheLastValueOfTheirKey)
{
    ArchiveRig rig;
    const auto dir = rig.session("2024-05-12_0930");
    // The defaults let a case that expects no sentence stop after its count.
    struct Case {
        const char* json;
        std::size_t count;
        std::string text = {};
        std::map<std::string, std::string> translations = {};
    };
    // A sentence needs an integer seq and a text: 1.0 is refused although whole, and
    // 9223372036854775808 is one past the largest 64-bit signed value, which itself is accepted. A
    // repeated translations object replaces the earlier one without merging, so "en" is gone.
    // Objects nested in unknown fields neither become sentences nor overwrite the outer fields.
    const std::vector<Case> cases = {
        {R"([{"seq": 1, "text": "a", "text": "b"}])", 1, "b"},
        {R"([{"seq": 1, "text": "a", "text": ["b"]}])", 0},
        {R"([{"seq": 1, "seq": {"x": 2}, "text": "a"}])", 0},
        {R"([{"seq": 1.0, "text": "a"}])", 0},
        {R"([{"seq": 9223372036854775808, "text": "a"}])", 0},
        {R"([{"seq": 9223372036854775807, "text": "a"}])", 1, "a"},
        {R"([{"seq": 1, "text": "a", "translations": {"en": "x", "en": {"y": 1}, "fr": "z"}}])", 1, "a", {{"fr", "z"}}},
        {R"([{"seq": 1, "text": "a", "translations": {"en": "x"}, "translations": {"fr": "z"}}])",
         1,
         "a",
         {{"fr", "z"}}},
        {R"([{"seq": 1, "text": "a", "translations": {"en": "x"}, "translations": ["fr"]}])", 1, "a"},
        {R"([{"seq": 1, "text": "a", "extra": [[{"seq": 5, "text": "tief"}]]}])", 1, "a"},
        {R"({"seq": 1, "text": "a"})", 0},
        {R"([[{"seq": 1, "text": "a"}]])", 0},
        {R"([])", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        test::writeText(dir / "transcript.json", c.json);
        const auto sentences = rig.archive.transcript("2024-05-12_0930");
        ASSERT_EQ(sentences.size(), c.count);
        // Without this the checks below would index an empty vector.
        if (c.count == 0) continue;
        EXPECT_EQ(sentences[0].text, c.text);
        EXPECT_EQ(sentences[0].translations, c.translations);
    }
    test::writeText(dir / "transcript.json",
                    R"([{"seq": 1, "text": "a", "timestamps": {"speechEnd": 1, "speechEnd": "x", "recognized": 2}}])");
    // auto copies the timestamps out of the temporary vector; a reference into it would dangle
    // after this statement.
    const auto stamps = rig.archive.transcript("2024-05-12_0930").at(0).timestamps;
    EXPECT_EQ(stamps.speechEnd, std::nullopt);
    EXPECT_EQ(stamps.recognized, 2.0);
}

TEST(RecordingArchive, UnsafeNamesNeverTouchThePath)
{
    ArchiveRig rig;
    const auto dir = rig.session("2024-05-12_0930");
    test::writeText(dir / "transcript.en.vtt", "WEBVTT\n");
    // The positive case comes first, so the refusals that follow are due to their arguments and
    // not to a missing session.
    EXPECT_EQ(rig.archive.subtitleFile("2024-05-12_0930", "en"), dir / "transcript.en.vtt");
    EXPECT_FALSE(rig.archive.subtitleFile("2024-05-12_0930", "../x"));
    EXPECT_FALSE(rig.archive.subtitleFile("..", "en"));
    // "fr" is a well-formed language, but the session has no such file, which gives the same empty
    // result as a refused name.
    EXPECT_FALSE(rig.archive.subtitleFile("2024-05-12_0930", "fr"));
    EXPECT_FALSE(rig.archive.exists(".."));
    // The file system would resolve this path to the existing session, so the id must be checked
    // as text before any path is built from it.
    EXPECT_FALSE(rig.archive.exists("2024-05-12_0930/../2024-05-12_0930"));
    EXPECT_TRUE(rig.archive.transcript("../2024-05-12_0930").empty());
    EXPECT_FALSE(rig.archive.startedAt("../x"));
    EXPECT_EQ(rig.archive.startedAt("2024-05-12_0930"), 1715499000.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
