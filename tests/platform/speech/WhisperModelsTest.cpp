#include "platform/speech/WhisperModels.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// A tag that is no language (such as "auto") is built directly: fromRawValue refuses it.
SourceLanguage lang(const char* code) { return SourceLanguage::fromRawValue(code).value(); }

// The real layout in the smallest shapes, so a folder of "models" is written in milliseconds.
fs::path writeSmall(const fs::path& folder, const std::string& name, int vocabulary = 51865)
{
    return test::writeWhisperModel(folder / ("ggml-" + name + ".bin"), {name, 8, 1, 1, 8, 1, 1, vocabulary});
}

TEST(WhisperModels, FileNamesOfModels)
{
    struct Case {
        const char* file;
        const char* size; // "" : no model name
        bool multilingual;
    };
    std::vector<Case> cases{
        {"ggml-base.bin", "base", true},
        {"ggml-tiny.en.bin", "tiny", false},
        {"ggml-small-q5_1.bin", "small", true},
        {"ggml-medium.en-q8_0.bin", "medium", false},
        {"ggml-large-v3.bin", "large-v3", true},
        {"ggml-large-v3.en.bin", "", false},
        {"ggml-huge.bin", "", true},
        {"base.bin", "", true},
        {"ggml-base.bin.sha256", "", true},
    };
    for (const auto& c : cases) {
        auto model = WhisperModels::parse(c.file);
        if (!*c.size) {
            EXPECT_FALSE(model) << c.file;
            continue;
        }
        ASSERT_TRUE(model) << c.file;
        EXPECT_EQ(model->size, c.size) << c.file;
        EXPECT_EQ(model->multilingual, c.multilingual) << c.file;
    }
    EXPECT_EQ(WhisperModels::fileName("small-q5_1"), "ggml-small-q5_1.bin");
    // Names whose file name lies in another folder, though that file name is a model's.
    for (const char* name : {"../../etc/passwd", "../../ggml-base", "x/ggml-small.en"})
        EXPECT_FALSE(WhisperModels::fileName(name)) << name;
}

TEST(WhisperModels, TheLargestModelThatServesTheLanguageWins)
{
    test::TempDir dir;
    writeSmall(dir.path(), "tiny");
    writeSmall(dir.path(), "base-q5_1");
    writeSmall(dir.path(), "base");
    writeSmall(dir.path(), "small.en", 51864);
    WhisperModels models(dir.path());
    EXPECT_EQ(models.find(lang("de"))->name, "base");
    EXPECT_EQ(models.find(lang("fr-CA"))->name, "base");
    EXPECT_EQ(models.find(lang("en"))->name, "small.en");
    EXPECT_FALSE(models.find(lang("xx"))); // no language of Whisper's
    EXPECT_EQ(models.all().front().name, "small.en");
}

TEST(WhisperModels, OnlyEnglishModelsServeNoOtherLanguage)
{
    test::TempDir dir;
    writeSmall(dir.path(), "base.en", 51864);
    WhisperModels models(dir.path());
    EXPECT_FALSE(models.find(lang("de")));
    EXPECT_TRUE(models.find(lang("en")));
}

TEST(WhisperModels, TheNamedModelComesFirstWhereItServesTheLanguage)
{
    test::TempDir dir;
    writeSmall(dir.path(), "tiny");
    writeSmall(dir.path(), "base");
    writeSmall(dir.path(), "small.en", 51864);
    auto broken = writeSmall(dir.path(), "small-q5_1");
    fs::resize_file(broken, fs::file_size(broken) - 10);
    const WhisperModels folder(dir.path());
    struct Case {
        const char* named;
        const char* language;
        const char* found;
    };
    // No name, a name not installed or broken, an English-only name for German: the largest.
    const std::vector<Case> cases{
        {"", "de", "base"},
        {"tiny", "de", "tiny"},
        {"tiny", "en", "tiny"},
        {"small", "de", "base"},
        {"small-q5_1", "de", "base"},
        {"small.en", "de", "base"},
        {"small.en", "en", "small.en"},
        {"base", "en", "base"},
    };
    for (const auto& c : cases) {
        const auto models = folder.preferring(c.named);
        EXPECT_EQ(models.preferred(), c.named);
        EXPECT_EQ(models.folder(), dir.path());
        const auto found = models.find(lang(c.language));
        ASSERT_TRUE(found) << c.named << " " << c.language;
        EXPECT_EQ(found->name, c.found) << c.named << " " << c.language;
    }
    EXPECT_FALSE(folder.preferring("tiny").find(lang("xx")));
    EXPECT_EQ(folder.preferred(), "");
}

// Settings that name base keep it beside the eight-bit form that is fetched now; settings
// naming none (older files) keep the unquantised model they had; base-q8_0 once named.
TEST(WhisperModels, BaseAndItsEightBitFormSideBySide)
{
    test::TempDir dir;
    writeSmall(dir.path(), "base");
    writeSmall(dir.path(), "base-q8_0");
    const WhisperModels folder(dir.path());
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "base"}, {"base", "base"}, {"base-q8_0", "base-q8_0"}, {"small", "base"}};
    for (const auto& [named, found] : cases) EXPECT_EQ(folder.preferring(named).find(lang("de"))->name, found) << named;
    fs::remove(dir.path() / "ggml-base.bin");
    EXPECT_EQ(folder.preferring("base").find(lang("de"))->name, "base-q8_0");
}

TEST(WhisperModels, TheRecognizerTakesTheModelItIsGiven)
{
    test::TempDir dir;
    writeSmall(dir.path(), "tiny");
    writeSmall(dir.path(), "base");
    OnDeviceRecognizer recognizer(true, {}, std::make_shared<SpeechModels>(std::vector{dir.path()}));
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "Whisper base");
    recognizer.setWhisperModel("tiny");
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "Whisper tiny");
    EXPECT_EQ(recognizer.prepare(SourceLanguage::de()).statusAfter, OnDeviceRecognizer::statusInstalled);
    recognizer.setWhisperModel("small");
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "Whisper base");
    recognizer.setWhisperModel("");
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "Whisper base");
}

TEST(WhisperModels, ABrokenFileIsPassedOverAndNamedByTheCheck)
{
    test::TempDir dir;
    writeSmall(dir.path(), "tiny");
    auto broken = writeSmall(dir.path(), "small");
    fs::resize_file(broken, fs::file_size(broken) - 10);
    test::writeText(dir / "ggml-medium.bin", "not a model");
    WhisperModels models(dir.path());
    EXPECT_EQ(models.find(lang("de"))->name, "tiny");

    struct Case {
        fs::path file;
        const char* says;
    };
    std::vector<Case> cases{{broken, "Tensor decoder"}, {dir / "ggml-medium.bin", "keine ggml-Datei"}};
    for (const auto& c : cases) {
        try {
            WhisperModels::check(c.file);
            ADD_FAILURE() << c.file;
        } catch (const SpeechModelError& e) {
            std::string what = e.what();
            EXPECT_EQ(
                what.rfind("Whisper-Modell " + c.file.filename().string() + " ist unvollständig oder beschädigt: ", 0),
                0u)
                << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

// Four dimensions of 2^16 are 2^64 values, 0 once the product wraps: such a tensor took no
// bytes and passed, and whisper.cpp would have read far beyond the file.
TEST(WhisperModels, ATensorWhoseSizeWrapsIsRefused)
{
    test::TempDir dir;
    const auto path = writeSmall(dir.path(), "tiny");
    const std::string last = "decoder.blocks.0.cross_attn.out.bias"; // 8 values in single precision
    auto bytes = test::readText(path);
    ASSERT_EQ(bytes.substr(bytes.size() - 32 - last.size(), last.size()), last);
    bytes.resize(bytes.size() - (4 * 4 + last.size() + 32));
    auto put = [&](std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (std::int32_t v : {4, std::int32_t(last.size()), 0, 65536, 65536, 65536, 65536}) put(v);
    bytes += last;
    test::writeText(path, bytes);
    try {
        WhisperModels::check(path);
        ADD_FAILURE() << "taken";
    } catch (const SpeechModelError& e) {
        EXPECT_NE(std::string(e.what()).find("Tensor " + last + " größer als die Datei"), std::string::npos)
            << e.what();
    }
}

TEST(WhisperModels, WhisperLanguagesAndTheMissingModelLine)
{
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("de")), "de");
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("pt-PT")), "pt");
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("yue")), "yue");
    // Norwegian Bokmål and Javanese go by Whisper's own codes; a language Whisper lacks is
    // none, with no line on standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("nb")), "no");
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("jv")), "jw");
    EXPECT_EQ(WhisperModels::whisperLanguage(lang("ti")), std::nullopt);
    EXPECT_EQ(WhisperModels::whisperLanguage(SourceLanguage{"auto"}), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    WhisperModels models("/srv/daten/models");
    EXPECT_EQ(models.missingText(lang("de")),
              "Sprachmodell für de fehlt: ggml-base-q8_0.bin in /srv/daten/models ablegen");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
