#include "core/voice/SpeechSynthesizer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Records which operation the defaults reached. The chunk carries the rate in `time` and the
// number of samples tells which override produced it.
struct Calls {
    int text = 0;
    int atRate = 0;
    int forSentence = 0;
    double lastRate = -1;
};

class BaseSynth : public SpeechSynthesizer {
public:
    std::string name() const override { return "Test"; }
    asio::awaitable<std::vector<std::string>> availableLanguages() override
    {
        co_return std::vector<std::string>{"en"};
    }
    asio::awaitable<std::optional<std::string>> voiceDescription(std::string) override { co_return std::nullopt; }
    Calls calls;
};

class OnlyText final : public BaseSynth {
protected:
    asio::awaitable<AudioChunk> synthesizeText(std::string text, std::string) override
    {
        ++calls.text;
        co_return AudioChunk{std::vector<std::int16_t>(text.size()), 16000, 0};
    }
};

class OnlyRate final : public BaseSynth {
protected:
    asio::awaitable<AudioChunk> synthesizeAtRate(std::string text, std::string, double rate) override
    {
        ++calls.atRate;
        calls.lastRate = rate;
        co_return AudioChunk{std::vector<std::int16_t>(text.size()), 16000, rate};
    }
};

class WithSentence final : public BaseSynth {
protected:
    asio::awaitable<AudioChunk> synthesizeText(std::string text, std::string) override
    {
        ++calls.text;
        co_return AudioChunk{std::vector<std::int16_t>(text.size()), 16000, 0};
    }
    asio::awaitable<AudioChunk> synthesizeForSentence(std::string, std::string, double, std::int64_t seq) override
    {
        ++calls.forSentence;
        co_return AudioChunk{{}, 16000, static_cast<double>(seq)};
    }
};

template <class F> AudioChunk run(F operation)
{
    asio::io_context io;
    auto future = asio::co_spawn(io, operation(), asio::use_future);
    io.run();
    return future.get();
}

TEST(SpeechSynthesizerTest, OnlyRateOverridden)
{
    OnlyRate s;
    SpeechSynthesizer& base = s;
    EXPECT_EQ(run([&] { return base.synthesize("Hallo", "en"); }).time, 1.0);
    EXPECT_EQ(s.calls.lastRate, 1.0);
    EXPECT_EQ(run([&] { return base.synthesize("Hallo", "en", 1.2); }).time, 1.2);
    AudioChunk forSentence = run([&] { return base.synthesize("Hallo", "en", 0.9, 42); });
    EXPECT_EQ(forSentence.time, 0.9);
    EXPECT_EQ(forSentence.samples.size(), 5u);
    EXPECT_EQ(s.calls.atRate, 3);
}

TEST(SpeechSynthesizerTest, OnlyTextOverridden)
{
    OnlyText s;
    SpeechSynthesizer& base = s;
    EXPECT_EQ(run([&] { return base.synthesize("Hallo", "en"); }).samples.size(), 5u);
    EXPECT_EQ(run([&] { return base.synthesize("Hi", "en", 1.3); }).samples.size(), 2u);
    EXPECT_EQ(run([&] { return base.synthesize("Hey", "en", 1.3, 7); }).samples.size(), 3u);
    EXPECT_EQ(s.calls.text, 3);
}

TEST(SpeechSynthesizerTest, SentenceOverrideReceivesSeq)
{
    WithSentence s;
    SpeechSynthesizer& base = s;
    EXPECT_EQ(run([&] { return base.synthesize("Hallo", "en", 1.0, 42); }).time, 42.0);
    EXPECT_EQ(run([&] { return base.synthesize("Hallo", "en", 1.1); }).samples.size(), 5u);
    EXPECT_EQ(s.calls.forSentence, 1);
    EXPECT_EQ(s.calls.text, 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
