/*
 * Turns event-stream lines into finished translations and keeps the token counts, stop reason and
 * error message found on the way. The owner feeds line() in order of arrival until ended() is
 * true, then asks outcome() once the lines stop; the parser carries half-finished fields from one
 * call to the next.
 */
#include "core/translation/ClaudeStreamReader.hpp"

#include <algorithm>

#include "core/text/Text.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Null for a missing member or one that is not a string; otherwise a pointer into the event,
// usable only while that event lives.
const std::string* stringMember(const JSON* object, std::string_view key)
{
    const JSON* m = json::member(object, key);
    return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

} // namespace

ClaudeStreamReader::ClaudeStreamReader(std::vector<std::string> targets) : targets_(std::move(targets)) {}

std::vector<TranslationPiece> ClaudeStreamReader::line(std::string_view line)
{
    std::vector<TranslationPiece> pieces;
    if (ended_ || line.substr(0, 5) != "data:") return pieces;
    const std::string_view payload = text::trimBlanks(line.substr(5));
    // With exceptions switched off, broken JSON yields a discarded value, so one bad line does not
    // end the stream.
    JSON event = JSON::parse(payload.begin(), payload.end(), nullptr, false);
    if (event.is_discarded() || !event.is_object()) return pieces;
    const std::string* type = stringMember(&event, "type");
    if (!type) return pieces;

    if (*type == "content_block_delta") {
        const std::string* text = stringMember(json::member(event, "delta"), "text");
        if (!text) return pieces;
        for (auto& field : parser_.feed(*text)) {
            if (std::find(targets_.begin(), targets_.end(), field.key) == targets_.end()) continue;
            // The first value for a language wins; a repeated key is dropped.
            if (!emitted_.insert(field.key).second) continue;
            pieces.push_back(TranslationPiece{std::move(field.key), std::move(field.value)});
        }
    } else if (*type == "message_start") {
        const JSON* usage = json::member(json::member(event, "message"), "usage");
        if (usage && usage->is_object()) usage_ = ClaudeAPI::usage(*usage);
    } else if (*type == "message_delta") {
        const std::string* reason = stringMember(json::member(event, "delta"), "stop_reason");
        stopReason_ = reason ? std::optional<std::string>(*reason) : std::nullopt;
        const JSON* output = json::member(json::member(event, "usage"), "output_tokens");
        if (output && output->is_number()) {
            try {
                // Replaces the earlier output count instead of adding to it.
                usage_.output = json::decode<std::int64_t>(*output);
            } catch (const DecodeError&) {
                // Not an integer: the count stays.
            }
        }
    } else if (*type == "error") {
        const std::string* message = stringMember(json::member(event, "error"), "message");
        errorMessage_ = message ? *message : std::string("unbekannt");
        ended_ = true;
    } else if (*type == "message_stop") {
        ended_ = true;
    }
    return pieces;
}

std::optional<TranslationError> ClaudeStreamReader::outcome() const
{
    if (errorMessage_) return TranslationError::badResponse(*errorMessage_);
    // A refusal after at least one finished language counts as a normal end, so what was handed
    // out stands.
    if (stopReason_ == "refusal" && emitted_.empty()) return TranslationError::refused();
    return std::nullopt;
}

} // namespace kelvane
