#include "platform/speech/WhisperModel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"
#include "fakes/RunCommand.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// German speech from espeak-ng, 16 kHz mono; empty when espeak-ng or ffmpeg is missing.
std::vector<std::int16_t> germanSpeech(const std::string& sentence)
{
    auto r = test::runCommand("espeak-ng -v de --stdout '" + sentence +
                              "' 2>/dev/null | ffmpeg -loglevel error -i - -ar 16000 -ac 1 -f s16le - 2>/dev/null");
    std::vector<std::int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

std::vector<float> asFloat(const std::vector<std::int16_t>& samples)
{
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = float(samples[i]) / 32768.0f;
    return out;
}

const std::string sentence = "Der Herr ist mein Hirte, mir wird nichts mangeln.";

TEST(WhisperModel, AGeneratedModelLoadsAndDecodesSpeech)
{
    auto speech = asFloat(germanSpeech("Der Herr ist mein Hirte."));
    ASSERT_GT(speech.size(), 16000u) << "espeak-ng or ffmpeg missing";
    auto model = WhisperModel::shared(test::sharedTinyWhisperModel());
    EXPECT_TRUE(model->multilingual());
    auto engine = model->makeEngine();
    // On one thread, as the recognizer's test below says why.
    auto result = engine->transcribe({speech.data(), speech.size(), "de", "Hirte, Herr.", 1});
    // Random weights say noise, but as text of the model's vocabulary.
    EXPECT_TRUE(text::isValidUTF8(result.text));
    EXPECT_EQ(result.language, "de");
    EXPECT_GE(result.noSpeech, 0.0f);
    EXPECT_LE(result.noSpeech, 1.0f);

    // Whisper's rating of the language comes with a forced language too.
    ASSERT_TRUE(result.languages);
    EXPECT_GE(result.languages->german, 0.0);
    EXPECT_GE(result.languages->english, 0.0);
    EXPECT_LE(result.languages->german + result.languages->english, 1.0 + 1e-6);
    EXPECT_GT(result.languages->german + result.languages->english, 0.0);

    auto detected = engine->transcribe({speech.data(), speech.size(), "", "", 1});
    EXPECT_FALSE(detected.language.empty());
    ASSERT_TRUE(detected.languages);
    // The rating is of the audio, not of what the decoder was asked to write.
    EXPECT_NEAR(detected.languages->german, result.languages->german, 1e-3);
    EXPECT_NEAR(detected.languages->english, result.languages->english, 1e-3);

    // A request may bound the tokens, which a decode's cost grows with; whisper.cpp stops at
    // the token past the bound.
    auto bounded = engine->transcribe({speech.data(), speech.size(), "de", "", 1, 3});
    EXPECT_GE(bounded.tokens, 1);
    EXPECT_LE(bounded.tokens, 4);
    EXPECT_GT(result.tokens, bounded.tokens);

    // A model that knows only English cannot tell.
    test::TempDir dir;
    auto english = std::make_shared<WhisperModel>(
        test::writeWhisperModel(dir / "ggml-tiny.en.bin", {"tiny", 8, 1, 1, 8, 1, 1, 51864}));
    EXPECT_FALSE(english->multilingual());
    EXPECT_FALSE(english->makeEngine()->transcribe({speech.data(), speech.size(), "en", "", 1}).languages);
}

// The decoder gives a partial's decode up for the final's: the stop reaches whisper.cpp through
// its abort callback (the engine does not look at it before the decode), and the engine decodes
// the next request as if nothing had happened.
TEST(WhisperModel, AStoppedDecodeEndsAndTheNextOneDecodes)
{
    auto speech = asFloat(germanSpeech(sentence));
    ASSERT_GT(speech.size(), 16000u) << "espeak-ng or ffmpeg missing";
    auto engine = WhisperModel::shared(test::sharedTinyWhisperModel())->makeEngine();
    WhisperEngine::Request request{speech.data(), speech.size(), "de", "", 1};
    auto whole = engine->transcribe(request);
    ASSERT_FALSE(whole.stopped);
    ASSERT_GT(whole.tokens, 0);

    std::atomic<bool> stop{true};
    request.stop = [&stop] { return stop.load(); };
    auto stopped = engine->transcribe(request);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.text.empty());
    EXPECT_EQ(stopped.tokens, 0);

    stop = false;
    auto again = engine->transcribe(request);
    EXPECT_FALSE(again.stopped);
    EXPECT_EQ(again.text, whole.text);
}

// The final waits for a partial it stops only as long as the partial takes to look at its stop:
// whisper.cpp looks at it after each whole encoder pass and decoder step, ggml's CPU backend
// after every operation of a graph. The engine gives its scheduler the stop, so a decode looks
// at it many times a pass; a decode so stopped leaves the next one as it would be.
TEST(WhisperModel, AStopIsLookedAtBetweenTheGraphsOperations)
{
    auto speech = asFloat(germanSpeech(sentence));
    ASSERT_GT(speech.size(), 16000u) << "espeak-ng or ffmpeg missing";
    auto engine = WhisperModel::shared(test::sharedTinyWhisperModel())->makeEngine();
    WhisperEngine::Request request{speech.data(), speech.size(), "de", "", 1};
    int looks = 0;
    request.stop = [&looks] {
        ++looks;
        return false;
    };
    auto whole = engine->transcribe(request);
    ASSERT_FALSE(whole.stopped);
    ASSERT_GT(whole.tokens, 0);
    // Once per pass would be one look for the encode and one per decoder step.
    EXPECT_GT(looks, 10 * (whole.tokens + 2)) << whole.tokens << " tokens";

    looks = 0;
    request.stop = [&looks] { return ++looks >= 3; };
    auto stopped = engine->transcribe(request);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.text.empty());
    request.stop = {};
    EXPECT_EQ(engine->transcribe(request).text, whole.text);
}

TEST(WhisperModel, ACutOrForeignFileGivesAClearError)
{
    test::TempDir dir;
    auto cut = test::writeWhisperModel(dir / "ggml-tiny.bin", {"tiny", 8, 1, 1, 8, 1, 1, 51865});
    fs::resize_file(cut, fs::file_size(cut) - 1);
    test::writeText(dir / "ggml-base.bin", std::string(4096, 'x'));
    for (const auto& file : {cut, dir / "ggml-base.bin", dir / "ggml-small.bin"}) {
        try {
            WhisperModel model(file);
            ADD_FAILURE() << file;
        } catch (const SpeechModelError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Whisper-Modell " + file.filename().string(), 0), 0u) << e.what();
        }
    }
}

// ggml's threads meet at a barrier between two operations, and wait there by sleeping once they
// have spun a while: a second thread must give the words of one, and every decode must end.
TEST(WhisperModel, TwoThreadsHearWhatOneHears)
{
    auto speech = asFloat(germanSpeech("Der Herr ist mein Hirte."));
    ASSERT_GT(speech.size(), 16000u) << "espeak-ng or ffmpeg missing";
    auto model = WhisperModel::shared(test::sharedTinyWhisperModel());
    auto one = model->makeEngine()->transcribe({speech.data(), speech.size(), "de", "", 1});
    auto two = model->makeEngine()->transcribe({speech.data(), speech.size(), "de", "", 2});
    EXPECT_EQ(two.text, one.text);
    EXPECT_EQ(two.noSpeech, one.noSpeech);
}

TEST(WhisperModel, TheRecognizerRunsWhisperWhereAModelServesTheLanguage)
{
    // One thread: ggml's threads wait for each other at every barrier, so on a test machine whose
    // cores are shared by several test programs a second thread costs more than it brings.
    const char* threads = std::getenv("KELVANELIVE_WHISPER_THREADS");
    std::optional<std::string> saved = threads ? std::optional<std::string>(threads) : std::nullopt;
    ::setenv("KELVANELIVE_WHISPER_THREADS", "1", 1);
    struct Restore {
        std::optional<std::string> value;
        ~Restore()
        {
            if (value)
                ::setenv("KELVANELIVE_WHISPER_THREADS", value->c_str(), 1);
            else
                ::unsetenv("KELVANELIVE_WHISPER_THREADS");
        }
    } restore{saved};
    auto speech = germanSpeech("Der Herr ist mein Hirte.");
    ASSERT_GT(speech.size(), 16000u) << "espeak-ng or ffmpeg missing";
    test::TempDir dir;
    fs::create_symlink(test::sharedTinyWhisperModel(), dir / "ggml-tiny.bin");
    test::LogLines log;
    OnDeviceRecognizer recognizer(true, log.sink(), std::make_shared<SpeechModels>(std::vector{dir.path()}));
    auto de = SourceLanguage::de();
    EXPECT_EQ(recognizer.engine(de), "Whisper tiny");
    auto report = recognizer.prepare(de);
    EXPECT_EQ(report.statusAfter, OnDeviceRecognizer::statusInstalled);
    EXPECT_FALSE(report.downloaded);

    // Speech, a pause, the same speech again: two segments at their places on the chunk axis.
    auto audio = speech;
    audio.insert(audio.end(), 16000, 0);
    audio.insert(audio.end(), speech.begin(), speech.end());
    audio.insert(audio.end(), 16000, 0);
    auto stream = recognizer.recognize(test::audioOf(test::chunksOf(audio, 40.0)), de, {"Hirte"});
    auto events = test::collect(stream);

    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().isEnded());
    EXPECT_EQ(test::endedCount(events), 1);
    double duration = double(audio.size()) / 16000;
    double lastEnd = 40.0;
    for (const auto& e : events) {
        if (auto f = std::get_if<RecognitionEvent::Final>(&e.value)) {
            EXPECT_GE(f->start, lastEnd - 0.01);
            EXPECT_LE(f->end, 40.0 + duration + 0.01);
            EXPECT_LT(f->start, f->end);
            EXPECT_TRUE(text::isValidUTF8(f->text));
            lastEnd = f->end;
        } else if (auto p = std::get_if<RecognitionEvent::Partial>(&e.value)) {
            EXPECT_GE(p->at, lastEnd);
        }
    }
    auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Spracherkennung: Whisper tiny (de, 1 Thread)");
    EXPECT_EQ(lines.back().rfind("Spracherkennung: ", 0), 0u);
}

// With a real model (KELVANELIVE_WHISPER_TEST_MODEL=/path/ggml-base.bin) the words can be checked.
// Run on a thread of its own, so that narrowing its cores leaves the test runner's alone.
TEST(WhisperModel, DecodesOnOneThreadFewerThanTheCoresItMayRunOn)
{
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine)) cores.push_back(c);
    for (std::size_t allowed : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (allowed > cores.size()) break;
        int threads = 0;
        std::thread([&] {
            cpu_set_t narrow;
            CPU_ZERO(&narrow);
            for (std::size_t i = 0; i < allowed; ++i) CPU_SET(cores[i], &narrow);
            if (::sched_setaffinity(0, sizeof narrow, &narrow) == 0) threads = WhisperModel::threads();
        }).join();
        EXPECT_EQ(threads, std::max(1, int(allowed) - 1)) << allowed << " cores";
    }
}

TEST(WhisperModel, ARealModelHearsTheGermanSentence)
{
    const char* path = std::getenv("KELVANELIVE_WHISPER_TEST_MODEL");
    if (!path || !*path) GTEST_SKIP() << "KELVANELIVE_WHISPER_TEST_MODEL names no model file";
    auto speech = asFloat(germanSpeech(sentence));
    ASSERT_GT(speech.size(), 16000u);
    auto model = WhisperModel::shared(path);
    auto result = model->makeEngine()->transcribe({speech.data(), speech.size(), "de", "", WhisperModel::threads()});
    auto heard = text::lower(result.text);
    EXPECT_NE(heard.find("herr"), std::string::npos) << result.text;
    EXPECT_NE(heard.find("hirte"), std::string::npos) << result.text;
    EXPECT_NE(heard.find("mangeln"), std::string::npos) << result.text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
