#include "platform/recording/AACFileWriter.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/RunCommand.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

std::vector<std::int16_t> aacTone(double seconds, int rate)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    return samples;
}

// What ffprobe says of the file: "codec,rate,channels|duration", or empty when it cannot read it.
std::string probe(const fs::path& file)
{
    const auto r = test::runCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                    "stream=codec_name,sample_rate,channels:format=duration -of "
                                    "default=nw=1:nk=1 '" +
                                    file.string() + "' 2>/dev/null");
    return r.status == 0 ? r.out : std::string();
}

double probedSeconds(const fs::path& file)
{
    const auto r = test::runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() +
                                    "' 2>/dev/null");
    return r.status == 0 && !r.out.empty() ? std::stod(r.out) : -1;
}

// Where the presentation ends: the priming before 0 is hidden by the edit list, so this is
// the length of the input.
double probedEnd(const fs::path& file)
{
    const auto r = test::runCommand("ffprobe -v error -select_streams a:0 -show_entries stream=start_time -of "
                                    "csv=p=0 '" +
                                    file.string() + "' 2>/dev/null");
    return r.status == 0 && !r.out.empty() ? std::stod(r.out) + probedSeconds(file) : -1;
}

int fragments(const fs::path& file)
{
    const std::string bytes = test::readText(file);
    int count = 0;
    for (std::size_t at = bytes.find("moof"); at != std::string::npos; at = bytes.find("moof", at + 4)) ++count;
    return count;
}

class AACFileWriterRates : public ::testing::TestWithParam<int> {};

TEST_P(AACFileWriterRates, WritesMonoAACOfTheInputLength)
{
    const int rate = GetParam();
    test::TempDir dir;
    const fs::path file = dir / "audio.m4a";
    auto writer = AACFileWriter::open(file, rate, 64000);
    const auto samples = aacTone(0.1, rate);
    for (int i = 0; i < 250; ++i) writer->write(samples);
    writer->close();
    const std::string probed = probe(file);
    EXPECT_EQ(probed.substr(0, 4), "aac\n") << probed;
    EXPECT_NE(probed.find("\n1\n"), std::string::npos) << probed;
    EXPECT_NEAR(probedSeconds(file), 25.0, 0.1);
    EXPECT_NEAR(probedEnd(file), 25.0, 0.01);
    EXPECT_GE(fragments(file), 3);
    EXPECT_THROW(writer->write(samples), RecordingAudioError);
}

// 17000 Hz is no AAC rate; the file is converted to the nearest one and keeps its length.
INSTANTIATE_TEST_SUITE_P(Rates, AACFileWriterRates, ::testing::Values(16000, 48000, 17000));

TEST(AACFileWriter, AFileCutOffWhileWritingIsReadableUpToItsLastFragment)
{
    test::TempDir dir;
    const fs::path file = dir / "audio.m4a";
    auto writer = AACFileWriter::open(file, 16000, 64000);
    const auto samples = aacTone(0.1, 16000);
    for (int i = 0; i < 250; ++i) writer->write(samples);
    // What is on disk now is what a kill would leave.
    fs::copy_file(file, dir / "killed.m4a");
    const double seconds = probedSeconds(dir / "killed.m4a");
    EXPECT_GE(seconds, 19.9);
    EXPECT_LE(seconds, 25.1);
    EXPECT_EQ(probe(dir / "killed.m4a").substr(0, 4), "aac\n");
}

TEST(AACFileWriter, RefusesWhatItCannotOpen)
{
    test::TempDir dir;
    EXPECT_THROW(AACFileWriter::open(dir / "missing" / "audio.m4a", 16000, 64000), RecordingAudioError);
    EXPECT_THROW(AACFileWriter::open(dir / "audio.m4a", 100, 64000), RecordingAudioError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
