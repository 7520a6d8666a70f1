#include "platform/hls/SegmentSink.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
const std::vector<std::uint8_t> bytes{1, 2, 3};

void addMedia(SegmentSink& sink, double duration)
{
    const double report[] = {duration};
    sink.receive(SegmentSink::SegmentType::separable, bytes, report);
}

TEST(SegmentSink, FirstSegmentWritesThePlaylistAsGiven)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 12, 1.5, 2.0);
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    EXPECT_TRUE(fs::exists(dir / "init.mp4"));
    EXPECT_FALSE(fs::exists(dir / "stream.m3u8")) << "the init segment alone writes no playlist";
    addMedia(sink, 2.0053);
    EXPECT_TRUE(fs::exists(dir / "seg1.m4s"));
    EXPECT_EQ(test::readText(dir / "stream.m3u8"), "#EXTM3U\n"
                                                   "#EXT-X-VERSION:7\n"
                                                   "#EXT-X-TARGETDURATION:2\n"
                                                   "#EXT-X-MEDIA-SEQUENCE:1\n"
                                                   "#EXT-X-INDEPENDENT-SEGMENTS\n"
                                                   "#EXT-X-MAP:URI=\"init.mp4\"\n"
                                                   "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:01.500Z\n"
                                                   "#EXTINF:2.00530,\n"
                                                   "seg1.m4s\n");
    EXPECT_EQ(sink.segments(), (std::vector<SegmentSink::Segment>{{1, 2.0053, 0}}));
}

TEST(SegmentSink, WindowAndMediaSequenceAfterFortySegments)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 12, 1797278842.125, 2.0);
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    for (int i = 0; i < 40; ++i) addMedia(sink, 2.0);
    EXPECT_EQ(sink.mediaSequence(), 29);
    const std::string text = test::readText(dir / "stream.m3u8");
    EXPECT_NE(text.find("#EXT-X-MEDIA-SEQUENCE:29\n"), std::string::npos);
    // Segment 29 starts 56 s into the stream.
    EXPECT_NE(text.find("#EXT-X-PROGRAM-DATE-TIME:2026-12-14T20:08:18.125Z\n#EXTINF:2.00000,\nseg29.m4s\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("seg28.m4s"), std::string::npos);
    EXPECT_TRUE(text.ends_with("#EXTINF:2.00000,\nseg40.m4s\n"));
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(fs::exists(dir / ("seg" + std::to_string(i) + ".m4s")), i >= 15) << i;
}

TEST(SegmentSink, TargetDurationRoundsHalfAwayAndIsAtLeastOne)
{
    struct Case {
        double duration;
        const char* line;
    };
    for (const Case& c : {Case{0.5, "#EXT-X-TARGETDURATION:1\n"}, Case{2.5, "#EXT-X-TARGETDURATION:3\n"},
                          Case{2.49, "#EXT-X-TARGETDURATION:2\n"}, Case{0.1, "#EXT-X-TARGETDURATION:1\n"}}) {
        test::TempDir dir;
        SegmentSink sink(dir.path(), 3, 0, 0.5);
        sink.receive(SegmentSink::SegmentType::initialization, bytes);
        addMedia(sink, c.duration);
        EXPECT_NE(test::readText(dir / "stream.m3u8").find(c.line), std::string::npos) << c.duration;
    }
}

TEST(SegmentSink, MissingOrUnusableReportCountsAsNominalLength)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 10, 0, 1.5);
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    sink.receive(SegmentSink::SegmentType::separable, bytes);
    addMedia(sink, 0);
    addMedia(sink, std::numeric_limits<double>::quiet_NaN());
    addMedia(sink, std::numeric_limits<double>::infinity());
    addMedia(sink, -1);
    sink.receive(SegmentSink::SegmentType::other, bytes);
    const auto segments = sink.segments();
    ASSERT_EQ(segments.size(), 5u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].duration, 1.5);
        EXPECT_EQ(segments[i].start, 1.5 * static_cast<double>(i));
    }
}

TEST(SegmentSink, StopBeforeAnySegmentEndsTheBarePlaylist)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 12, 0, 2.0);
    sink.setStartOffset(-1.5);
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    sink.end();
    EXPECT_EQ(test::readText(dir / "stream.m3u8"), "#EXTM3U\n"
                                                   "#EXT-X-VERSION:7\n"
                                                   "#EXT-X-TARGETDURATION:2\n"
                                                   "#EXT-X-MEDIA-SEQUENCE:1\n"
                                                   "#EXT-X-INDEPENDENT-SEGMENTS\n"
                                                   "#EXT-X-START:TIME-OFFSET=-1.5,PRECISE=YES\n"
                                                   "#EXT-X-MAP:URI=\"init.mp4\"\n"
                                                   "#EXT-X-ENDLIST\n");
}

TEST(SegmentSink, WithoutInitNoPlaylistIsWritten)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 12, 0, 2.0);
    addMedia(sink, 2);
    sink.end();
    EXPECT_TRUE(fs::exists(dir / "seg1.m4s"));
    EXPECT_FALSE(fs::exists(dir / "stream.m3u8"));
}

TEST(SegmentSink, FailedWritesAreCountedAndNotListed)
{
    test::TempDir dir;
    SegmentSink sink(dir.path(), 12, 0, 2.0);
    // A folder in the way of the temporary file makes the write fail.
    fs::create_directory(dir / "init.mp4.tmp");
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    EXPECT_FALSE(sink.hasInit());
    fs::remove(dir / "init.mp4.tmp");
    sink.receive(SegmentSink::SegmentType::initialization, bytes);
    EXPECT_TRUE(sink.hasInit());

    addMedia(sink, 2);
    fs::create_directory(dir / "seg2.m4s.tmp");
    addMedia(sink, 2);
    addMedia(sink, 2);
    EXPECT_EQ(sink.writeFailures(), 2);
    const std::string text = test::readText(dir / "stream.m3u8");
    EXPECT_EQ(text.find("seg2.m4s"), std::string::npos);
    EXPECT_NE(text.find("seg3.m4s"), std::string::npos);
    ASSERT_EQ(sink.segments().size(), 2u);
    EXPECT_EQ(sink.segments()[1].start, 4.0) << "the lost segment's time stays on the timeline";
}

TEST(SegmentSink, PreparationDeletesOnlyItsOwnFiles)
{
    test::TempDir dir;
    const fs::path folder = dir / "en";
    fs::create_directories(folder);
    const std::vector<std::string> owned{"init.mp4",     "seg1.m4s",        "seg12.m4s",   "stream.m3u8",
                                         "seg3.m4s.tmp", "stream.m3u8.tmp", "init.mp4.tmp"};
    const std::vector<std::string> foreign{"notes.txt", "other.mp4", "seg.m4s", "segx.m4s", "master.m3u8", "a.tmp"};
    for (const auto& name : owned) test::writeText(folder / name, "x");
    for (const auto& name : foreign) test::writeText(folder / name, "x");
    SegmentSink sink(folder, 12, 0, 2.0);
    for (const auto& name : owned) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : foreign) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST(SegmentSink, CreatesMissingFolders)
{
    test::TempDir dir;
    SegmentSink sink(dir / "a/b/c", 12, 0, 2.0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    test::writeText(dir / "file", "x");
    EXPECT_THROW(SegmentSink(dir / "file/sub", 12, 0, 2.0), fs::filesystem_error);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
