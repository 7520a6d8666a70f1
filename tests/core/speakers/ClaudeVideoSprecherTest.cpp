#include "core/speakers/ClaudeVideoSprecher.hpp"

#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/speakers/FakeVideoSprecher.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/Base64.hpp"
#include "fakes/FakeMessagesServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

constexpr const char* videoKey = "sk-ant-test-video";

std::string videoAnswer(std::vector<std::string> texts, std::string stop = "end_turn", JSON usage = nullptr)
{
    JSON content = JSON::array();
    for (auto& t : texts) content.push_back({{"type", "text"}, {"text", t}});
    JSON body{{"type", "message"}, {"stop_reason", stop}, {"content", content}};
    body["usage"] = usage.is_null() ? JSON{{"input_tokens", 1000}, {"output_tokens", 50}} : usage;
    return body.dump();
}

std::vector<std::string> blockTexts(const JSON& content)
{
    std::vector<std::string> out;
    for (const auto& b : content)
        out.push_back(b["type"] == "text" ? b["text"].get<std::string>()
                                          : std::string(b.contains("cache_control") ? "image*" : "image"));
    return out;
}

ClaudeVideoSprecher client(std::string model = "claude-haiku-5-5", std::string base = "http://127.0.0.1:1",
                           std::optional<std::string> key = std::string(videoKey))
{
    return ClaudeVideoSprecher(std::move(model), std::move(base), [key] { return key; }, HTTPClient{});
}

TEST(ClaudeVideoSprecher, BlockOrderAndCacheMarkers)
{
    const auto c = client();
    VideoFrameRequest both{"NOW", std::string("CUR"), std::string("PREV"), ""};
    EXPECT_EQ(blockTexts(c.frameBody(both)["messages"][0]["content"]),
              (std::vector<std::string>{"Reference CURRENT speaker:", "image", "Reference PREVIOUS speaker:", "image*",
                                        "Frame now:", "image"}));
    VideoFrameRequest onlyPrevious{"NOW", std::nullopt, std::string("PREV"), "next speaker may be Anna"};
    EXPECT_EQ(
        blockTexts(c.frameBody(onlyPrevious)["messages"][0]["content"]),
        (std::vector<std::string>{"Reference PREVIOUS speaker:", "image*", R"(No reference yet: person = "unklar".)",
                                  "Frame now:", "image", "Text hint (may be wrong): next speaker may be Anna"}));
    VideoFrameRequest none{"NOW", std::nullopt, std::nullopt, ""};
    const JSON body = c.frameBody(none);
    EXPECT_EQ(blockTexts(body["messages"][0]["content"]),
              (std::vector<std::string>{R"(No reference yet: person = "unklar".)", "Frame now:", "image"}));
    EXPECT_EQ(body["system"][0]["cache_control"], (JSON{{"type", "ephemeral"}}));
    EXPECT_EQ(body["system"][0]["text"], ClaudeVideoSprecher::bildSystem());
    EXPECT_EQ(body["max_tokens"], 200);
    EXPECT_EQ(body["output_config"]["effort"], "low");
    EXPECT_EQ(body["output_config"]["format"]["schema"], ClaudeVideoSprecher::bildSchema());
    const JSON& image = body["messages"][0]["content"][2];
    EXPECT_EQ(image["source"], (JSON{{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", base64Encode("NOW")}}));
    EXPECT_EQ(body["thinking"], (JSON{{"type", "disabled"}}));
    EXPECT_FALSE(client("claude-sonnet-5-5").frameBody(none).contains("thinking"));
    EXPECT_EQ(ClaudeVideoSprecher::bildSchema()["required"],
              JSON::array({"bild", "mikro_am_mund", "person", "geschlecht", "sicherheit"}));
    EXPECT_EQ(ClaudeVideoSprecher::bildSchema()["properties"]["bild"]["enum"].size(), 7u);
    EXPECT_NE(ClaudeVideoSprecher::bildSystem().find("within 2–4 seconds WHO"), std::string::npos);
    EXPECT_NE(ClaudeVideoSprecher::textSystem().find("(\"ich gebe ab an …\""), std::string::npos);
}

TEST(ClaudeVideoSprecher, TextBodyKeepsTheLastSixSentences)
{
    const auto c = client();
    SprecherTextRequest r;
    for (int i = 1; i <= 9; ++i) r.davor.push_back("S" + std::to_string(i));
    r.satz = "Neu";
    const JSON body = c.textBody(r);
    EXPECT_EQ(body["messages"][0]["content"][0]["text"],
              "Earlier sentences:\n- S4\n- S5\n- S6\n- S7\n- S8\n- S9\n\nNewest sentence:\nNeu");
    EXPECT_FALSE(body["messages"][0]["content"][0].contains("cache_control"));
    EXPECT_EQ(body["output_config"]["format"]["schema"], ClaudeVideoSprecher::textSchema());
    EXPECT_EQ(c.textBody(SprecherTextRequest{{}, "x"})["messages"][0]["content"][0]["text"],
              "Earlier sentences:\n(none)\n\nNewest sentence:\nx");
}

TEST(ClaudeVideoSprecher, AnswerReading)
{
    using K = TranslationError::Kind;
    auto kindOf = [](int status, const std::string& body) {
        try {
            ClaudeVideoSprecher::readAnswer(status, body);
        } catch (const TranslationError& e) {
            return std::pair{e.kind(), e.message()};
        }
        return std::pair{K::timeout, std::string("kein Fehler")};
    };
    EXPECT_EQ(kindOf(429, "{}"), (std::pair{K::unavailable, std::string("HTTP 429")}));
    EXPECT_EQ(kindOf(502, "{}"), (std::pair{K::unavailable, std::string("HTTP 502")}));
    EXPECT_EQ(kindOf(401, "{}"), (std::pair{K::badResponse, std::string("HTTP 401")}));
    EXPECT_EQ(kindOf(200, "[1]"), (std::pair{K::badResponse, std::string("kein JSON")}));
    EXPECT_EQ(kindOf(200, videoAnswer({"{}"}, "refusal")).first, K::refused);
    EXPECT_THROW(ClaudeVideoSprecher::readAnswer(200, "not json"), JSON::exception);
    auto split = ClaudeVideoSprecher::readAnswer(200, videoAnswer({R"({"bild":"nah",)", R"("mikro_am_mund":true})"}));
    EXPECT_TRUE(VideoVerdict::parse(split.text));
    EXPECT_EQ(split.usage, (TokenUsage{1000, 50, 0, 0}));
}

class ClaudeVideoExchange : public ::testing::Test {
protected:
    template <class T, class Op> std::variant<T, TranslationError> run(Op op)
    {
        std::variant<T, TranslationError> out = TranslationError::timeout();
        asio::co_spawn(
            ctx,
            [&]() -> asio::awaitable<void> {
                try {
                    auto task = op();
                    T value = co_await std::move(task);
                    out = value;
                } catch (const TranslationError& e) {
                    out = e;
                }
            },
            asio::detached);
        ctx.run();
        ctx.restart();
        return out;
    }

    asio::io_context ctx;
    test::FakeMessagesServer server;
};

TEST_F(ClaudeVideoExchange, AVerdictWithCostAndLatency)
{
    server.enqueueAnswer(200, videoAnswer({"Sure. {\"bild\":\"halbnah\",\"mikro_am_mund\":true,\"person\":\"neu\","
                                           "\"geschlecht\":\"w\",\"sicherheit\":0.8}"}));
    auto c = client("claude-haiku-5-5", server.baseURL());
    // Pictures the service takes: bytes that begin as a JPEG does.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "Bild jetzt";
    const std::string reference = std::string("\xFF\xD8\xFF\xE0", 4) + "Bild davor";
    VideoFrameRequest request{jpeg, reference, std::nullopt, ""};
    auto out = run<VideoVerdict>([&] { return c.frame(request); });
    ASSERT_TRUE(std::holds_alternative<VideoVerdict>(out));
    const auto& v = std::get<VideoVerdict>(out);
    EXPECT_EQ(v.person, "neu");
    EXPECT_EQ(v.usage, (TokenUsage{1000, 50, 0, 0}));
    EXPECT_DOUBLE_EQ(v.usd, ClaudePrices::cost("claude-haiku-5-5", TokenUsage{1000, 50, 0, 0}));
    EXPECT_GT(v.latency, 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.problems(0, videoKey), std::vector<std::string>{});
    EXPECT_EQ(JSON::parse(server.requests()[0].body), c.frameBody(request));
}

TEST_F(ClaudeVideoExchange, UnreadableAnswerAndNoKey)
{
    server.enqueueAnswer(200, videoAnswer({"I cannot tell."}));
    auto c = client("claude-haiku-5-5", server.baseURL());
    const VideoFrameRequest picture{std::string("\xFF\xD8\xFF\xE0", 4) + "Bild", std::nullopt, std::nullopt, ""};
    auto bad = run<VideoVerdict>([&] { return c.frame(picture); });
    EXPECT_EQ(std::get<TranslationError>(bad), TranslationError::badResponse("Antwort nicht lesbar"));

    auto keyless = client("claude-haiku-5-5", server.baseURL(), std::nullopt);
    EXPECT_FALSE(keyless.isAvailable());
    auto none =
        run<VideoVerdict>([&] { return keyless.frame(VideoFrameRequest{"J", std::nullopt, std::nullopt, ""}); });
    EXPECT_EQ(std::get<TranslationError>(none), TranslationError::unavailable("kein Schlüssel"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(client("claude-haiku-5-5", server.baseURL()).isAvailable());
    EXPECT_FALSE(client("claude-haiku-5-5", server.baseURL(), std::string()).isAvailable());
}

TEST_F(ClaudeVideoExchange, ThePicturesAreOnesTheServiceTakes)
{
    server.enqueueAnswer(200, videoAnswer({R"({"bild":"nah","mikro_am_mund":true})"}));
    auto c = client("claude-haiku-5-5", server.baseURL());
    // Bytes that are no JPEG: the service refuses the request as a bad picture.
    const VideoFrameRequest broken{"kein Bild", std::nullopt, std::nullopt, ""};
    auto out = run<VideoVerdict>([&] { return c.frame(broken); });
    EXPECT_EQ(std::get<TranslationError>(out), TranslationError::badResponse("HTTP 400"));
    ASSERT_EQ(server.refusals().size(), 1u);
    EXPECT_NE(server.refusals()[0].find("Image does not match the provided media type image/jpeg"), std::string::npos);
}

TEST_F(ClaudeVideoExchange, ATextExpectation)
{
    server.enqueueAnswer(200, videoAnswer({R"({"erwartung":"bald","art":"person","wer":"Anna","geschlecht":"w",)"
                                           R"("sicherheit":0.9})"}));
    auto c = client("claude-haiku-5-5", server.baseURL());
    auto out =
        run<SprecherTextErwartung>([&] { return c.text(SprecherTextRequest{{"Davor"}, "Ich darf Anna begrüßen"}); });
    ASSERT_TRUE(std::holds_alternative<SprecherTextErwartung>(out));
    EXPECT_EQ(std::get<SprecherTextErwartung>(out).wer, "Anna");
    EXPECT_EQ(server.problems(0, videoKey), std::vector<std::string>{});
}

TEST(FakeVideoSprecher, CountsCallsAndFallsBack)
{
    asio::io_context ctx;
    std::vector<int> numbers;
    auto fake =
        std::make_shared<FakeVideoSprecher>(0.0, [&](int n, const VideoFrameRequest&) -> std::optional<VideoVerdict> {
            numbers.push_back(n);
            if (n == 0) return VideoVerdict("nah", true, "neu", "w", 0.9);
            return std::nullopt;
        });
    std::vector<VideoVerdict> got;
    std::vector<SprecherTextErwartung> texts;
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
            // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
            VideoFrameRequest picture;
            SprecherTextRequest video{{}, "Wir schauen uns ein Video an"};
            SprecherTextRequest amen{{}, "Amen."};
            for (int i = 0; i < 2; ++i) {
                VideoVerdict v = co_await fake->frame(picture);
                got.push_back(v);
            }
            SprecherTextErwartung first = co_await fake->text(video);
            texts.push_back(first);
            SprecherTextErwartung second = co_await fake->text(amen);
            texts.push_back(second);
        },
        asio::detached);
    ctx.run();
    EXPECT_EQ(numbers, (std::vector<int>{0, 1}));
    EXPECT_EQ(fake->frames(), 2);
    EXPECT_EQ(fake->texts(), 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], VideoVerdict("totale", false, "unklar", "unklar", 0.3));
    EXPECT_EQ(texts[0], SprecherTextErwartung::make("jetzt", "person", "", "unklar", 0.5));
    EXPECT_EQ(texts[1], SprecherTextErwartung::keine());
    EXPECT_EQ(fake->name(), "Attrappe");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
