/*
 * Asks a Claude model who is speaking, either from a camera frame or from the newest transcript
 * sentence. `frame` and `text` share one path: build the content, wrap it in `body` with a fixed
 * prompt and schema, post it with `send`, extract text and usage in `readAnswer`, and parse that
 * into the result type. HTTP errors, refusals and unreadable verdicts surface as
 * `TranslationError` exceptions, not as return values. The object must outlive a running call,
 * because the coroutines use its members after suspending.
 */
#include "core/speakers/ClaudeVideoSpeaker.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/translation/ClaudeAPI.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A verdict is a few hundred bytes; the limit only guards against a runaway peer.
constexpr std::size_t videoAnswerLimit = 256 * 1024;

JSON videoTextBlock(std::string text) { return JSON{{"type", "text"}, {"text", std::move(text)}}; }

// JSON cannot carry raw bytes, so the JPEG goes in as base64. The cache marker lets the service
// reuse the request up to and including this block.
JSON videoImageBlock(const std::string& jpeg, bool cached)
{
    JSON block{{"type", "image"},
               {"source", {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", base64Encode(jpeg)}}}};
    if (cached) block["cache_control"] = JSON{{"type", "ephemeral"}};
    return block;
}

// Restricts a string property to the listed words, which have to match those named in the prompts.
JSON videoEnumOf(std::initializer_list<std::string_view> values)
{
    JSON list = JSON::array();
    for (auto v : values) list.push_back(std::string(v));
    return JSON{{"type", "string"}, {"enum", list}};
}

} // namespace

// Stores its parts without asking for the key or opening a connection; that happens per call.
ClaudeVideoSpeaker::ClaudeVideoSpeaker(std::string model, std::string baseURL, KeyProvider apiKeyProvider,
                                       HTTPClient session)
    : model_(std::move(model)), baseURL_(std::move(baseURL)), apiKeyProvider_(std::move(apiKeyProvider)),
      session_(std::move(session))
{
}

// The text is built once, on first use, and the reference stays valid for the rest of the program.
// It must stay identical between calls, as the service's prompt cache matches exact prefixes, so
// changing data belongs in the message content. The field names and words it explains are the ones
// `pictureSchema` demands.
const std::string& ClaudeVideoSpeaker::pictureSystem()
{
    static const std::string prompt =
        R"PROMPT(You support the live translation app of a church service (Kelvane). The app speaks the translation with the voice of whoever is speaking into a microphone on stage, so it must know within 2–4 seconds WHO is speaking. You get a frame from the close-up camera (it usually follows the person at the microphone; wide shots, slides and pre-recorded videos can appear) and, if known, reference frames of the CURRENT speaker and of the PREVIOUS speaker.

Judge only the person who is speaking into a microphone in the frame:
- Several people may hold microphones. The speaker has the microphone at the mouth, mouth open, usually looked at by the others. A microphone at chest height usually means listening.
- person: "gleich" if the speaker is the same person as in the CURRENT reference, "vorher" if it is the person of the PREVIOUS reference, "neu" if it is someone else, "unklar" if you cannot tell or there is no reference.
- bild: nah (one person fills the frame), halbnah, totale (people small), folie (slide/graphic), einspieler (pre-recorded video), publikum (audience), leer.
- mikro_am_mund: the speaker visibly holds the microphone at the mouth.
- geschlecht of the speaker: m, w or unklar. sicherheit 0.0–1.0.
Answer only with the JSON object.)PROMPT";
    return prompt;
}

// Kept constant for the same caching reason. Its answer words are repeated in `textSchema`, so a
// new value for "erwartung" or "art" has to be added in both places.
const std::string& ClaudeVideoSpeaker::textSystem()
{
    static const std::string prompt =
        R"PROMPT(You watch the live German transcript of a church service (Kelvane) for a live translation app. The app must know in advance when the person speaking into the microphone is about to change, so that it can start a camera-based check of who holds the microphone. From the newest sentence (with the sentences before it as context), judge whether a change of the person speaking is expected.
A change is expected when, for example: the speaker hands over ("ich gebe ab an …", "ich darf … auf die Bühne bitten", "… wird jetzt für uns beten", applause for a person coming up); the speaker asks a guest on stage a question and the guest is about to answer; a video is announced; a guest clearly ends so the host takes over again.
No change: the same person continues, announcements, rhetorical questions to the audience, quoting someone else.
erwartung: "jetzt" (within ~5 s), "bald" (announced, within ~60 s) or "keine". art: person, video, rueckgabe, keine. wer: name of the next speaker if said, else "". geschlecht of the next speaker: m, w, unklar. sicherheit 0.0–1.0.
Answer only with the JSON object.)PROMPT";
    return prompt;
}

const JSON& ClaudeVideoSpeaker::pictureSchema()
{
    static const JSON schema = [] {
        JSON pictureEnum = JSON::array();
        // The picture kinds come from `VideoVerdict`, so the schema follows that list by itself.
        // The prompt spells them out by hand and needs its own edit when a kind is added.
        for (auto b : VideoVerdict::pictureKinds) pictureEnum.push_back(std::string(b));
        return JSON{
            {"type", "object"},
            {"additionalProperties", false},
            {"required", JSON::array({"bild", "mikro_am_mund", "person", "geschlecht", "sicherheit"})},
            {"properties",
             {{"bild", {{"type", "string"}, {"enum", pictureEnum}}},
              {"mikro_am_mund", {{"type", "boolean"}}},
              {"person", videoEnumOf({"gleich", "vorher", "neu", "unklar"})},
              {"geschlecht", videoEnumOf({"m", "w", "unklar"})},
              {"sicherheit", {{"type", "number"}}}}},
        };
    }();
    return schema;
}

const JSON& ClaudeVideoSpeaker::textSchema()
{
    // "wer" is required like the other fields, which is why the prompt asks for an empty string
    // when no name was said.
    static const JSON schema{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", JSON::array({"erwartung", "art", "wer", "geschlecht", "sicherheit"})},
        {"properties",
         {{"erwartung", videoEnumOf({"jetzt", "bald", "keine"})},
          {"art", videoEnumOf({"person", "video", "rueckgabe", "keine"})},
          {"wer", {{"type", "string"}}},
          {"geschlecht", videoEnumOf({"m", "w", "unklar"})},
          {"sicherheit", {{"type", "number"}}}}},
    };
    return schema;
}

// Common envelope for both kinds of request. The system block carries a cache marker of its own,
// so the fixed instructions can be reused even when the message content differs.
JSON ClaudeVideoSpeaker::body(const std::string& system, const JSON& schema, JSON content) const
{
    JSON systemBlock = videoTextBlock(system);
    systemBlock["cache_control"] = JSON{{"type", "ephemeral"}};
    JSON out{
        {"model", model_},
        {"max_tokens", maxTokens},
        {"output_config", {{"effort", "low"}, {"format", {{"type", "json_schema"}, {"schema", schema}}}}},
        {"system", JSON::array({systemBlock})},
        {"messages", JSON::array({JSON{{"role", "user"}, {"content", std::move(content)}}})},
    };
    // The picture path must answer within seconds; extended thinking would not.
    if (auto thinking = ClaudeAPI::leastThinking(model_)) out["thinking"] = std::move(*thinking);
    return out;
}

// Order matters here: the reference pictures, which can repeat from call to call, come first, and
// the new frame and the hint follow after the last cache marker. Putting the frame earlier would
// change the cached prefix with each picture.
JSON ClaudeVideoSpeaker::frameBody(const VideoFrameRequest& request) const
{
    JSON content = JSON::array();
    // Exactly one reference picture, the last one sent, carries the cache marker.
    if (request.current) {
        content.push_back(videoTextBlock("Reference CURRENT speaker:"));
        content.push_back(videoImageBlock(*request.current, !request.previous));
    }
    if (request.previous) {
        content.push_back(videoTextBlock("Reference PREVIOUS speaker:"));
        content.push_back(videoImageBlock(*request.previous, true));
    }
    if (!request.current) content.push_back(videoTextBlock(R"(No reference yet: person = "unklar".)"));
    content.push_back(videoTextBlock("Frame now:"));
    content.push_back(videoImageBlock(request.picture, false));
    // The hint is sent with a warning so that the picture keeps priority; an empty one adds no
    // block.
    if (!request.hint.empty()) content.push_back(videoTextBlock("Text hint (may be wrong): " + request.hint));
    return body(pictureSystem(), pictureSchema(), std::move(content));
}

JSON ClaudeVideoSpeaker::textBody(const SpeakerTextRequest& request) const
{
    std::string lines;
    // Keeps the last six sentences as context: with 10 earlier ones the loop starts at index 4.
    // Comparing before subtracting avoids wrapping the unsigned size when there are fewer than
    // six.
    const std::size_t from = request.earlier.size() > 6 ? request.earlier.size() - 6 : 0;
    for (std::size_t i = from; i < request.earlier.size(); ++i) {
        if (!lines.empty()) lines += '\n';
        lines += "- " + request.earlier[i];
    }
    // Fills the section so that its heading is not followed by nothing on the first sentence.
    if (lines.empty()) lines = "(none)";
    JSON content =
        JSON::array({videoTextBlock("Earlier sentences:\n" + lines + "\n\nNewest sentence:\n" + request.sentence)});
    return body(textSystem(), textSchema(), std::move(content));
}

// No provider, no key and an empty key all count as unavailable. This does not contact the
// service, and `send` tests again because the provider is asked anew for each request.
bool ClaudeVideoSpeaker::isAvailable() const
{
    if (!apiKeyProvider_) return false;
    auto key = apiKeyProvider_();
    return key && !key->empty();
}

ClaudeVideoSpeaker::Reply ClaudeVideoSpeaker::readAnswer(int status, const std::string& body)
{
    // Rate limiting and server errors count as unavailable, while other statuses besides 200 mean
    // a bad response: 503 is the first kind, 400 the second.
    if (status == 429 || status >= 500) throw TranslationError::unavailable("HTTP " + std::to_string(status));
    if (status != 200) throw TranslationError::badResponse("HTTP " + std::to_string(status));
    JSON parsed = JSON::parse(body);
    if (!parsed.is_object()) throw TranslationError::badResponse("kein JSON");
    // Checked before the content is read, so that a refusal is reported as such and its text is
    // not parsed as a verdict.
    if (auto stop = parsed.find("stop_reason"); stop != parsed.end() && stop->is_string() && *stop == "refusal")
        throw TranslationError::refused();
    Reply out;
    if (auto usage = parsed.find("usage"); usage != parsed.end() && usage->is_object())
        out.usage = ClaudeAPI::usage(*usage);
    if (auto content = parsed.find("content"); content != parsed.end() && content->is_array())
        for (const auto& block : *content) {
            // Blocks of other types, such as thinking, are passed over, and several text blocks
            // are joined in order.
            if (!block.is_object()) continue;
            auto type = block.find("type");
            auto text = block.find("text");
            if (type != block.end() && *type == "text" && text != block.end() && text->is_string())
                out.text += text->get_ref<const std::string&>();
        }
    return out;
}

// Posts one payload and returns the answer's text, usage and latency. A missing key fails before a
// connection is opened.
boost::asio::awaitable<ClaudeVideoSpeaker::Reply> ClaudeVideoSpeaker::send(JSON payload) const
{
    std::optional<std::string> key = apiKeyProvider_ ? apiKeyProvider_() : std::nullopt;
    if (!key || key->empty()) throw TranslationError::unavailable("kein Schlüssel");
    // The key is moved into the request and must not be used after this. `request` is a named
    // local, so it lives in the coroutine frame while the call is suspended.
    HTTPRequest request = ClaudeAPI::messagesRequest(baseURL_, std::move(*key), json::dump(payload), timeout);
    // The clock starts before the connection is opened and is read after the answer has been
    // parsed, so the latency in seconds covers the whole exchange.
    const auto started = std::chrono::steady_clock::now();
    HTTPResponseReader reader = co_await session_.open(request);
    const int status = reader.status();
    // The body is read for error statuses too, under a separate limit, before `readAnswer` turns
    // the status into an exception.
    std::string answer = co_await reader.readAll(status == 200 ? videoAnswerLimit : HTTPResponseReader::errorBodyLimit);
    Reply out = readAnswer(status, answer);
    out.latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    co_return out;
}

namespace {

// An answer's JSON read as `Result` (a verdict or an expectation) with what it cost.
template <typename Result> Result videoResult(const ClaudeVideoSpeaker::Reply& answer, const std::string& model)
{
    // `Result` needs a static `parse` whose return value can be tested and dereferenced, and the
    // members usage, usd and latency.
    auto result = Result::parse(answer.text);
    if (!result) throw TranslationError::badResponse("Antwort nicht lesbar");
    result->usage = answer.usage;
    // The price depends on the model, so callers pass the same name that `body` put into the
    // request.
    result->usd = ClaudePrices::cost(model, answer.usage);
    result->latency = answer.latency;
    return *result;
}

} // namespace

// Takes the request by value because the coroutine starts when it is awaited, by which time a
// caller's temporary could be gone.
boost::asio::awaitable<VideoVerdict> ClaudeVideoSpeaker::frame(VideoFrameRequest request)
{
    JSON payload = frameBody(request);
    const Reply answer = co_await send(std::move(payload));
    co_return videoResult<VideoVerdict>(answer, model_);
}

// Same steps as `frame` without pictures; the request is again a copy owned by the coroutine.
boost::asio::awaitable<SpeakerTextExpectation> ClaudeVideoSpeaker::text(SpeakerTextRequest request)
{
    JSON payload = textBody(request);
    const Reply answer = co_await send(std::move(payload));
    co_return videoResult<SpeakerTextExpectation>(answer, model_);
}

} // namespace kelvane
