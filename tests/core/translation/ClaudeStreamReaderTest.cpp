#include "core/translation/ClaudeStreamReader.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Pieces = std::vector<TranslationPiece>;

std::string delta(std::string_view text)
{
    return "data: " +
           JSON{{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", std::string(text)}}}}
               .dump();
}

const std::string start = R"(data: {"type":"message_start","message":{"usage":{"input_tokens":1200,)"
                          R"("cache_read_input_tokens":300,"cache_creation_input_tokens":50,"output_tokens":1}}})";

struct Outcome {
    Pieces pieces;
    std::optional<TranslationError> error;
    TokenUsage usage;
};

Outcome read(const std::vector<std::string>& lines, std::vector<std::string> targets = {"en", "fr", "es"})
{
    ClaudeStreamReader reader(std::move(targets));
    Outcome out;
    for (const auto& line : lines) {
        for (auto& p : reader.line(line)) out.pieces.push_back(std::move(p));
        if (reader.ended()) break;
    }
    out.error = reader.outcome();
    out.usage = reader.usage();
    return out;
}

TEST(ClaudeStreamReaderTest, PiecesCountsAndNormalEnd)
{
    auto out =
        read({"event: message_start", start, "", delta(R"({"en":"Yes",)"), delta(R"("fr":"Oui"})"),
              R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":80}})",
              R"(data:{"type":"message_stop"})"});
    EXPECT_EQ(out.pieces, (Pieces{{"en", "Yes"}, {"fr", "Oui"}}));
    EXPECT_EQ(out.error, std::nullopt);
    EXPECT_EQ(out.usage, (TokenUsage{1200, 80, 300, 50}));
}

TEST(ClaudeStreamReaderTest, EndingsMapAsDesigned)
{
    const std::string refusal = R"(data: {"type":"message_delta","delta":{"stop_reason":"refusal"}})";
    const std::string cleared = R"(data: {"type":"message_delta","delta":{}})";
    EXPECT_EQ(read({start, delta("Sorry"), refusal}).error, TranslationError::refused());
    EXPECT_EQ(read({start, delta(R"({"en":"A",)"), refusal}).error, std::nullopt);
    EXPECT_EQ(read({start, refusal, cleared}).error, std::nullopt);
    EXPECT_EQ(read({start, R"(data: {"type":"error","error":{"message":"Overloaded"}})"}).error,
              TranslationError::badResponse("Overloaded"));
    EXPECT_EQ(read({start, R"(data: {"type":"error"})"}).error, TranslationError::badResponse("unbekannt"));
    auto maxTokens = read({start, delta(R"({"en":"A","fr":"B","es":"C u)"),
                           R"(data: {"type":"message_delta","delta":{"stop_reason":"max_tokens"}})"});
    EXPECT_EQ(maxTokens.pieces, (Pieces{{"en", "A"}, {"fr", "B"}}));
    EXPECT_EQ(maxTokens.error, std::nullopt);
}

TEST(ClaudeStreamReaderTest, UnreadableLinesAreSkipped)
{
    auto out = read({"data: {broken", delta(R"({"en":"A",)"), "data: [1]", R"(data: {"type":1})", ": ping", "id: 4",
                     R"(data: {"type":"content_block_delta","delta":{"text":5}})", delta(R"("fr":"B"})")});
    EXPECT_EQ(out.pieces, (Pieces{{"en", "A"}, {"fr", "B"}}));
}

TEST(ClaudeStreamReaderTest, OnlyTargetsAndOnlyTheFirstValue)
{
    auto out = read({delta(R"({"de":"X","en":"","en":"again","fr":"B"})")}, {"en", "fr"});
    EXPECT_EQ(out.pieces, (Pieces{{"en", ""}, {"fr", "B"}}));
}

TEST(ClaudeStreamReaderTest, NonIntegerCountsAreZero)
{
    auto out = read(
        {R"(data: {"type":"message_start","message":{"usage":{"input_tokens":"12","output_tokens":2.5,"cache_read_input_tokens":3.0}}})"});
    EXPECT_EQ(out.usage, (TokenUsage{0, 0, 3, 0}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
