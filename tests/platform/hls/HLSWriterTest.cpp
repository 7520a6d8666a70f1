/*
 * Writes tones and silence through HLSWriter and judges the stream from outside: ffmpeg and
 * ffprobe decode it, and the playlist text and the files in a temporary folder are read back.
 * Building a writer clears an older stream from the folder and writes init.mp4; writes then fill
 * numbered segments, and finish() or stop() closes the playlist. Time is counted in written frames
 * at 48 kHz, whatever rate a chunk has. write(), writeSilence() and finish() act directly, while
 * append(), appendSilence(), stop() and writtenSeconds() are awaited.
 */
#include "platform/hls/HLSWriter.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/RunCommand.hpp"
#include "platform/support/Await.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// startPhase lets a caller join blocks without a jump in the wave. The length is rounded, not cut,
// so a product that falls just below a whole number loses no sample.
AudioChunk tone(double seconds, double rate, double frequency = 440, double startPhase = 0)
{
    AudioChunk chunk;
    chunk.sampleRate = rate;
    const auto n = static_cast<std::size_t>(std::llround(seconds * rate));
    chunk.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        chunk.samples[i] = static_cast<std::int16_t>(
            12000 * std::sin(startPhase + 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return chunk;
}

using test::CommandResult;

CommandResult run(const std::string& command) { return test::runCommand(command); }

// Decoded as a player does: the priming that the edit list hides is dropped (-copyts keeps
// its negative times, atrim drops them; without them ffmpeg plays the priming too).
std::vector<std::int16_t> decoded(const std::string& playlist)
{
    const CommandResult r = run("ffmpeg -nostdin -v error -copyts -i '" + playlist +
                                "' -af atrim=start=0 -f s16le -ac 1 -ar 48000 - 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    // Two bytes per sample, as s16le gives them. They are copied with memcpy because the text
    // buffer need not be aligned for 16-bit values.
    std::vector<std::int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

// The 48000 has to match the -ar value in decoded().
double decodedSeconds(const std::string& playlist) { return static_cast<double>(decoded(playlist).size()) / 48000; }

// The window of 100 segments is wide enough for the 30 s stream, whose 15 segments of 2 s all have
// to stay in the playlist for its duration to add up.
HLSWriter makeWriter(const fs::path& dir, double segmentSeconds = 2.0, std::int64_t window = 100)
{
    return HLSWriter(dir, 48000, segmentSeconds, 48000, window, std::nullopt);
}

TEST(HLSWriter, ThirtySecondStreamDecodesWithItsWrittenDuration)
{
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path());
    // Uneven block sizes and a pause, as a lane writes them.
    double phase = 0;
    // 47 blocks of 0.1 s and 93 of 0.15 s make 18.65 s; with 11.35 s of silence that is exactly 30
    // s.
    for (int i = 0; i < 140; ++i) {
        const double seconds = (i % 3 == 0) ? 0.1 : 0.15;
        writer.write(tone(seconds, 48000, 440, phase));
        // Carries the phase over, so that the blocks join into one steady sine.
        phase += 2 * std::numbers::pi * 440 * seconds;
    }
    writer.writeSilence(11.35);
    EXPECT_NEAR(writer.secondsWritten(), 30.0, 1e-9);
    writer.finish();

    const double frame = 1024.0 / 48000;
    const std::string playlist = (dir / "stream.m3u8").string();
    // The error stream is joined to the output, so an empty text means that ffmpeg had no
    // complaint.
    const CommandResult errors = run("ffmpeg -nostdin -v error -i '" + playlist + "' -f null - 2>&1");
    EXPECT_EQ(errors.status, 0);
    EXPECT_EQ(errors.out, "");
    EXPECT_NEAR(decodedSeconds(playlist), 30.0, frame);
    const CommandResult probed = run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + playlist + "'");
    ASSERT_EQ(probed.status, 0);
    EXPECT_NEAR(std::stod(probed.out), 30.0, frame);

    const std::string text = test::readText(dir / "stream.m3u8");
    EXPECT_TRUE(text.ends_with("#EXT-X-ENDLIST\n"));
    EXPECT_EQ(writer.segmentCount(), 15);
    double listed = 0;
    // "#EXTINF:" has 8 characters, and stod stops at the first one after the number, so each turn
    // adds one segment's length.
    for (std::size_t at = text.find("#EXTINF:"); at != std::string::npos; at = text.find("#EXTINF:", at + 1))
        listed += std::stod(text.substr(at + 8));
    EXPECT_NEAR(listed, 30.0, frame);
}

TEST(HLSWriter, SegmentTimesFollowTheWrittenFrames)
{
    // A tone that starts after 4 s of silence must be heard 4 s into the decoded stream:
    // the encoder's priming is hidden, not added.
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path());
    writer.writeSilence(4.0);
    writer.write(tone(2.0, 48000));
    writer.finish();
    const std::vector<std::int16_t> samples = decoded((dir / "stream.m3u8").string());
    // The limit of 1000 passes over faint coding noise, while a 12000 tone exceeds it within two
    // samples. The 3 ms allowed below are far less than one 1024-sample frame of 21 ms, so priming
    // left in the stream would show.
    std::size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 1000) ++first;
    EXPECT_NEAR(static_cast<double>(first) / 48000, 4.0, 0.003);
}

TEST(HLSWriter, ForeignRateChunksAreConvertedToExactLength)
{
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path());
    // 1600 samples at 16 kHz and 4410 at 44.1 kHz both have to become 4800 frames; a resampler
    // delay that swallowed some would make the stream drift from the clock.
    writer.write(tone(0.1, 16000));
    EXPECT_NEAR(writer.secondsWritten(), 4800.0 / 48000, 1e-12);
    writer.write(tone(0.1, 44100));
    EXPECT_NEAR(writer.secondsWritten(), 9600.0 / 48000, 1e-12);
    AudioChunk bad = tone(0.1, 16000);
    bad.sampleRate = std::numeric_limits<double>::quiet_NaN();
    try {
        writer.write(bad);
        FAIL() << "no error";
    } catch (const HLSWriter::WriterError& e) {
        EXPECT_EQ(e.kind(), HLSWriter::WriterError::Kind::conversion);
        EXPECT_EQ(e.detail(), "Format");
    }
    // The refused chunk must not count: the total stays at 9600 frames.
    EXPECT_NEAR(writer.secondsWritten(), 0.2, 1e-12);
}

TEST(HLSWriter, NothingToWriteWritesNothing)
{
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path());
    // 1e-6 s is 0.048 of a frame and rounds to none; negative, NaN and infinite lengths are
    // ignored without an error.
    for (double seconds :
         {0.0, -1.0, 1e-6, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        writer.writeSilence(seconds);
    // Empty chunks are tried at the writer's own rate and at one that needs conversion.
    writer.write(AudioChunk{{}, 48000, 0});
    writer.write(AudioChunk{{}, 16000, 0});
    EXPECT_EQ(writer.secondsWritten(), 0);
}

TEST(HLSWriter, StopEndsThePlaylistOnceAndLaterAppendsAreIgnored)
{
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path());
    test::await(writer.append(tone(0.5, 48000)));
    test::await(writer.stop());
    EXPECT_EQ(test::await(writer.writtenSeconds()), 0.5);
    const std::string ended = test::readText(dir / "stream.m3u8");
    // Half a second is less than the 2 s segment length, so stop() has to write the rest as a
    // short segment before the end tag.
    EXPECT_TRUE(ended.ends_with("seg1.m4s\n#EXT-X-ENDLIST\n")) << ended;
    test::await(writer.append(tone(0.5, 48000)));
    test::await(writer.appendSilence(3));
    test::await(writer.stop());
    EXPECT_EQ(test::await(writer.writtenSeconds()), 0.5);
    // The same text as before shows that the second stop() adds no second end tag.
    EXPECT_EQ(test::readText(dir / "stream.m3u8"), ended);
    EXPECT_EQ(writer.segmentCount(), 1);
}

TEST(HLSWriter, SegmentsAppearAsTheAudioIsWritten)
{
    test::TempDir dir;
    HLSWriter writer = makeWriter(dir.path(), 1.0, 3);
    EXPECT_TRUE(fs::exists(dir / "init.mp4"));
    writer.writeSilence(1.0);
    EXPECT_EQ(writer.segmentCount(), 0) << "the encoder still holds the end of the first second";
    // The encoder holds back about three frames (64 ms).
    writer.writeSilence(0.1);
    EXPECT_EQ(writer.segmentCount(), 1);
    EXPECT_TRUE(fs::exists(dir / "seg1.m4s"));
    writer.writeSilence(20);
    // 21.1 s written in all make 21 full segments of 1 s. With a window of 3 the playlist lists
    // 19, 20 and 21, hence the media sequence of 19 below.
    EXPECT_EQ(writer.segmentCount(), 21);
    EXPECT_NE(test::readText(dir / "stream.m3u8").find("#EXT-X-MEDIA-SEQUENCE:19\n"), std::string::npos);
}

TEST(HLSWriter, NewWriterStartsAFreshStream)
{
    test::TempDir dir;
    {
        HLSWriter first = makeWriter(dir.path());
        first.writeSilence(5);
        first.finish();
    }
    // A leftover temporary file, which no playlist names, has to be cleared as well.
    test::writeText(dir / "seg99.m4s.tmp", "stray");
    HLSWriter second = makeWriter(dir.path());
    EXPECT_FALSE(fs::exists(dir / "seg1.m4s"));
    // The playlist is gone until the new stream has something to list, while init.mp4 is there
    // from the start.
    EXPECT_FALSE(fs::exists(dir / "stream.m3u8"));
    EXPECT_FALSE(fs::exists(dir / "seg99.m4s.tmp"));
    EXPECT_TRUE(fs::exists(dir / "init.mp4"));
}

TEST(HLSWriter, UnusableSettingsCannotStart)
{
    test::TempDir dir;
    // Zero, negative and fractional rates are refused by the constructor. The try block sits
    // inside the loop so that each rate gets its turn.
    for (double rate : {0.0, -48000.0, 44100.5}) {
        try {
            HLSWriter writer(dir.path(), rate, 2, 48000, 12, std::nullopt);
            FAIL() << rate;
        } catch (const HLSWriter::WriterError& e) {
            EXPECT_EQ(e.kind(), HLSWriter::WriterError::Kind::cannotStart) << rate;
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
