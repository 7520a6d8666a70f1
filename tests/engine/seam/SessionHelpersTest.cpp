/*
 * Checks the session's small helper functions and the log's line format by feeding them fixed
 * values and comparing the exact results. The tests share no state: each builds its own input, and
 * those that touch files work in a temporary folder of their own. Several expected texts are
 * German wording or number format, so a change of wording in the code has to be matched here.
 */
#include "engine/seam/SessionHelpers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/log/AppLog.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TEST(SessionHelpers, FormatsDurations)
{
    // The unit is chosen before rounding: 119.6 gives "120 s" and not minutes, and 3599 gives "60
    // min" and not "1 h". Hours carry a decimal comma, and a whole number drops its decimal.
    const std::vector<std::pair<double, std::string>> cases{
        {45, "45 s"},  {119.4, "119 s"}, {119.6, "120 s"}, {150, "3 min"},  {3599, "60 min"},
        {3600, "1 h"}, {7200, "2 h"},    {5400, "1,5 h"},  {9000, "2,5 h"}, {0, "0 s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(SessionHelpers, RemovesOnlyStaleStreamFolders)
{
    test::TempDir dir;
    auto make = [&](const std::string& name, std::vector<std::string> files) {
        fs::create_directories(dir / name);
        for (const auto& f : files) test::writeText(dir / name / f, "x");
        return dir / name;
    };
    // One file that is not part of a stream is enough to keep the whole folder, playlist included.
    auto notes = make("notes", {"stream.m3u8", "notes.txt"});
    // The upper-case ending checks that segment names match regardless of case.
    auto stream = make("stream", {"stream.m3u8", "init.mp4", "seg1.M4S"});
    auto empty = make("empty", {});
    // Here the location decides: the folder goes although it holds the same notes.txt that saves
    // the first one.
    auto cached = make(".cache/KelvaneLive/hls/en", {"notes.txt"});
    test::writeText(dir / "file", "x");

    for (const auto& p : {notes, stream, empty, cached, dir / "file"}) removeStaleHLSFolder(p);
    EXPECT_TRUE(fs::exists(notes));
    EXPECT_FALSE(fs::exists(stream));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_FALSE(fs::exists(cached));
    EXPECT_TRUE(fs::exists(dir / "file"));
    // A path that does not exist must be passed over without an exception, which would fail the
    // test.
    removeStaleHLSFolder(dir / "missing");
}

TEST(SessionHelpers, ComparesOnlyInputSettings)
{
    AppSettings a;
    AppSettings b = a;
    b.audioInputChannel = 2;
    EXPECT_TRUE(inputSettingsChanged(a, b));
    b = a;
    b.audioInputDeviceUID = "usb";
    EXPECT_TRUE(inputSettingsChanged(a, b));
    b = a;
    b.propresenterPort = 4000;
    EXPECT_FALSE(inputSettingsChanged(a, b));
}

TEST(SessionHelpers, GainSaturatesAndNeverConvertsNonFiniteValues)
{
    std::vector<std::int16_t> samples{20000, -20000, 1000, 0};
    // 6 dB is a factor of 10^(6/20), about 1.995: 1000 becomes 1995, while 20000 would become
    // about 39905 and is held at 32767.
    applyInputGain(samples, 6);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{32767, -32768, 1995, 0}));

    // Gains that are zero, negative or not a number leave the samples untouched, so this helper
    // only ever amplifies.
    for (double gain :
         {0.0, -6.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        std::vector<std::int16_t> same{20000, -20000, 1000};
        applyInputGain(same, gain);
        EXPECT_EQ(same, (std::vector<std::int16_t>{20000, -20000, 1000})) << gain;
    }
    // The factor is infinite for both gains. Infinity times a zero sample is not a number, and
    // silence must still come out as 0.
    for (double gain : {1e6, std::numeric_limits<double>::infinity()}) {
        std::vector<std::int16_t> wild{1, -1, 0};
        applyInputGain(wild, gain);
        EXPECT_EQ(wild, (std::vector<std::int16_t>{32767, -32768, 0})) << gain;
    }
    EXPECT_EQ(saturatingSample(std::numeric_limits<double>::quiet_NaN()), 0);
    // Halves round away from zero on both sides.
    EXPECT_EQ(saturatingSample(-0.5), -1);
    EXPECT_EQ(saturatingSample(0.5), 1);
}

TEST(AppLog, EscapesControlCharactersInTheFileOnly)
{
    EXPECT_EQ(AppLog::escapeControls("a\nb\r\tc\x01\x7f"), "a\\nb\\r\\tc\\x01\\x7F");
    // C2 85 is the UTF-8 form of the control character U+0085 and is escaped as one code point,
    // while umlauts and typographic quotes, also several bytes long, pass unchanged.
    EXPECT_EQ(AppLog::escapeControls("Grüße \xC2\x85 „x“"), "Grüße \\x85 „x“");
    // The fraction of the second is cut off, not rounded: .7 still gives :30.
    EXPECT_EQ(AppLog::line(LogLevel::warning, "zwei\nZeilen", 1741508130.7),
              "2025-03-09T08:15:30Z [warning] zwei\\nZeilen");
    EXPECT_EQ(AppLog::line(LogLevel::error, "", 0), "1970-01-01T00:00:00Z [error] ");

    test::TempDir dir;
    AppLog::write(dir / "logs", LogLevel::info, "eins", 1741508130);
    // Unescaped, the text after the line break would read as an entry of its own. Escaping keeps
    // one entry per line.
    AppLog::write(dir / "logs", LogLevel::info, "zwei\n[error] gefälscht", 1741508131);
    const auto text = test::readText(dir / "logs" / AppLog::fileName(1741508130));
    EXPECT_EQ(text, "2025-03-09T08:15:30Z [info] eins\n2025-03-09T08:15:31Z [info] zwei\\n[error] gefälscht\n");
}

TEST(SessionHelpers, InputLinesThatLoseTheSermonAreToldApart)
{
    // The word "läuft" alone does not mean the input is back, as the lost lines also say "Stille
    // läuft weiter". A missing channel is plain, as is an empty line.
    const std::pair<const char*, InputLineKind> cases[] = {
        {"Replay-Fehler: Datei nicht lesbar: predigt.m4a", InputLineKind::lost},
        {"Audio-Eingang nicht verfügbar (kein Gerät): warte auf das Gerät, Stille läuft weiter.", InputLineKind::lost},
        {"Audio-Gerät geändert oder abgezogen: warte auf das Gerät, Stille läuft weiter.", InputLineKind::lost},
        {"Audio-Eingang wieder da: USB-Mikrofon", InputLineKind::back},
        {"Audio-Eingang läuft: USB-Mikrofon", InputLineKind::back},
        {"Kanal 3 gibt es auf diesem Gerät nicht (2 Kanäle)", InputLineKind::plain},
        {"", InputLineKind::plain},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(inputLineKind(line), kind) << line;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
