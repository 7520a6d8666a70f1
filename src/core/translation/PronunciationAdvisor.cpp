/*
 * Turns a word, a voice language and a hint into one request to the LLM service, and the reply
 * into checked suggestions. `suggest` cleans the input, fetches the key, sends the body, maps
 * failures to AdvisorError kinds and reports the usage. It then hands the decoded reply to
 * `parseMessage`, which joins the text blocks for `parseText`; there the JSON object is cut out of
 * the text and its entries are filtered by `checkedRespelling`. `parse` enters the same path with
 * a raw body.
 */
#include "core/translation/PronunciationAdvisor.hpp"

#include <algorithm>

#include <boost/system/system_error.hpp>

#include "core/http/HTTPError.hpp"
#include "core/records/Language.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

using AdvisorError = PronunciationAdvisor::AdvisorError;

// A successful answer is a few kilobytes; anything near this is not one.
constexpr std::size_t answerLimit = 1024 * 1024;

// The first and last characters must be letters or digits; apostrophes, dots and hyphens may stand
// only between them. "O'Neill" passes, "Anna." and "two words" do not. The group is optional so
// that a single letter passes too.
const text::Regex& wordPattern()
{
    // Compiled once, on first use; the language makes the initialization of a local static
    // thread-safe, so concurrent calls may share it.
    static const text::Regex pattern(R"(^[\p{L}\p{N}](?:[\p{L}\p{N}'’.-]*[\p{L}\p{N}])?$)");
    return pattern;
}

const text::Regex& whitespaceRuns()
{
    static const text::Regex pattern(R"(\s+)");
    return pattern;
}

// Stricter than wordPattern in that digits and dots are refused, looser in that spaces are
// allowed: "Je-ru sa-lem" passes, "Psalm 3" does not.
const text::Regex& respellingPattern()
{
    static const text::Regex pattern(R"(^[\p{L}][\p{L}'’ -]*$)");
    return pattern;
}

// To \p{L} these signs are letters as well, even the stress and length marks, so respellingPattern
// alone would let "ʃaˈlom" through.
const text::Regex& ipaSymbols()
{
    static const text::Regex pattern("[ˈˌːəɐʁɪʊɛɔæʃʒθðŋɡɑɒʌɜɹɾʔ]");
    return pattern;
}

// A missing key and a value of another type both become the empty string, so a malformed field
// never throws here. An empty `spoken` later fails checkedRespelling; an empty `ipa` or `note` is
// accepted.
std::string stringOr(const JSON& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Trimmed of white space and line breaks, at most `limit` characters.
std::string bounded(std::string_view value, std::size_t limit)
{
    return std::string(text::prefixGraphemes(text::trim(value), limit));
}

AdvisorError failureFor(int status, std::string_view body)
{
    // The cut at 400 bytes can split a multi-byte character, so the text is made valid UTF-8 after
    // it and before lowering.
    const std::string start = text::lower(text::toValidUTF8(body.substr(0, 400)));
    // The wording is looked at before the status, because it is more exact: a 400 that speaks of
    // the credit balance becomes noCredit, not a bad response "HTTP 400".
    if (start.find("credit balance") != std::string::npos) return AdvisorError(AdvisorError::Kind::noCredit);
    if (status == 401 || status == 403) return AdvisorError(AdvisorError::Kind::unauthorized);
    if (status == 402) return AdvisorError(AdvisorError::Kind::noCredit);
    if (status == 429 || (status >= 500 && status <= 599)) return AdvisorError(AdvisorError::Kind::busy);
    return AdvisorError::badResponse("HTTP " + std::to_string(status));
}

} // namespace

// The detail survives only for badResponse, so two errors of any other kind are equal whatever
// detail they were given. The base class is initialized first and copies the detail into its text
// before `detail_` takes it by move.
PronunciationAdvisor::AdvisorError::AdvisorError(Kind kind, std::string detail)
    : std::runtime_error(kind == Kind::badResponse ? "Aussprache: " + detail : "Aussprache"), kind_(kind),
      detail_(kind == Kind::badResponse ? std::move(detail) : std::string())
{
}

std::string_view PronunciationAdvisor::AdvisorError::message() const noexcept
{
    switch (kind_) {
    case Kind::badResponse: return "Claude hat keine brauchbaren Vorschläge geliefert – bitte nochmal versuchen.";
    case Kind::noKey: return "Kein Claude-Schlüssel auf diesem Computer – Vorschläge brauchen ihn.";
    case Kind::badWord: return "Bitte ein einzelnes Wort eingeben (Buchstaben, ohne Leerzeichen).";
    case Kind::unauthorized: return "Claude lehnt den Schlüssel ab (ungültig oder gesperrt).";
    case Kind::noCredit: return "Claude-Guthaben aufgebraucht – in der Claude-Konsole aufladen.";
    case Kind::busy: return "Claude ist gerade ausgelastet – bitte gleich nochmal versuchen.";
    case Kind::network: return "Keine Verbindung zu Claude (Internet?).";
    }
    // Reached only by a value outside the enumeration, since each Kind has its case above.
    return {};
}

PronunciationAdvisor::PronunciationAdvisor(std::string model_, std::string baseURL_, KeyProvider apiKeyProvider_,
                                           HTTPClient session_)
    : model(std::move(model_)), baseURL(std::move(baseURL_)), apiKeyProvider(std::move(apiKeyProvider_)),
      session(std::move(session_)), maxTokens(ClaudeAPI::pronunciationMaxTokens)
{
}

std::optional<std::string> PronunciationAdvisor::cleanWord(std::string_view word)
{
    std::string_view trimmed = text::trim(word);
    // Counted in graphemes, as an operator would count: a letter with a combining accent is one,
    // whatever its bytes.
    const std::size_t length = text::graphemeCount(trimmed);
    if (length < 1 || length > 40 || !wordPattern().contains(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

std::string PronunciationAdvisor::cleanHint(std::string_view hint)
{
    // Line breaks and tabs become single spaces first, which keeps the hint on its own line of the
    // user prompt and leaves only spaces to trim. The cut comes last, so the 120 characters are
    // counted on the cleaned text.
    const std::string single = whitespaceRuns().replaceAll(hint, " ");
    std::string_view trimmed = text::trimIf(single, [](char32_t c) { return c == U' '; });
    return std::string(text::prefixGraphemes(trimmed, 120));
}

// The model may ignore any of this, so parseText and checkedRespelling test the answer again. The
// three respellings asked for here match the cap in parseText; change both together.
const std::string& PronunciationAdvisor::systemPrompt()
{
    static const std::string prompt =
        "You help a live church translation app make text-to-speech voices pronounce names and words correctly. The "
        "app replaces a word with a respelling before the text goes to the voice. A respelling uses only ordinary "
        "letters of the target language's alphabet, hyphens and spaces (never IPA symbols, accents only if that "
        "language normally uses them), so that a standard speech synthesizer for that language reads it the "
        "intended way. Give exactly three different respellings, best first. Also give the IPA of the intended "
        "pronunciation and, per respelling, a short note (max 8 words, in German) on why it works.";
    return prompt;
}

// Inserts the word and the hint as given; `suggest` passes them in cleaned. A language code that
// is not among the defaults stands in for its own name, as in "xx (xx)".
std::string PronunciationAdvisor::userPrompt(std::string_view word, std::string_view language, std::string_view hint)
{
    auto known = Language::byCode(language, Language::defaults());
    std::string out = "Word: ";
    out += word;
    out += "\nTarget voice language: ";
    out += known ? known->englishName : std::string(language);
    out += " (";
    out += language;
    out += ")";
    if (!hint.empty()) {
        out += "\nIt should sound like: ";
        out += hint;
    }
    return out;
}

// The property names are the ones parseText reads, so a rename must be made in both. The schema
// sets no number of suggestions, which is why parseText counts them.
const JSON& PronunciationAdvisor::answerSchema()
{
    static const JSON schema = [] {
        JSON item{
            {"type", "object"},
            {"properties",
             {{"spoken", {{"type", "string"}}}, {"ipa", {{"type", "string"}}}, {"note", {{"type", "string"}}}}},
            {"required", JSON::array({"spoken", "ipa", "note"})},
            {"additionalProperties", false},
        };
        return JSON{
            {"type", "object"},
            {"properties", {{"ipa", {{"type", "string"}}}, {"suggestions", {{"type", "array"}, {"items", item}}}}},
            {"required", JSON::array({"ipa", "suggestions"})},
            {"additionalProperties", false},
        };
    }();
    return schema;
}

JSON PronunciationAdvisor::body(std::string_view word, std::string_view language, std::string_view hint) const
{
    return ClaudeAPI::pronunciationBody(model, maxTokens, systemPrompt(), userPrompt(word, language, hint),
                                        answerSchema());
}

// The strings are taken by value because the coroutine outlives the call expression, and
// references to a caller's temporaries would dangle. The advisor itself must live until the
// awaitable ends, as `onUsage` is read after the reply.
boost::asio::awaitable<PronunciationAdvisor::Result> PronunciationAdvisor::suggest(std::string word,
                                                                                   std::string language,
                                                                                   std::string hint) const
{
    auto cleaned = cleanWord(word);
    if (!cleaned) throw AdvisorError(AdvisorError::Kind::badWord);
    // Asked for on each call, so a changed key applies to the next request. No provider, no key
    // and an empty key all end as noKey before anything is sent.
    std::optional<std::string> key = apiKeyProvider ? apiKeyProvider() : std::nullopt;
    if (!key || key->empty()) throw AdvisorError(AdvisorError::Kind::noKey);

    HTTPRequest request = ClaudeAPI::messagesRequest(
        baseURL, *key, json::dump(body(*cleaned, language, cleanHint(hint))), ClaudeAPI::pronunciationTimeout);
    int status = 0;
    std::string answer;
    try {
        HTTPResponseReader reader = co_await session.open(std::move(request));
        // The status is read first because it picks the size limit for the body.
        status = reader.status();
        answer = co_await reader.readAll(status == 200 ? answerLimit : HTTPResponseReader::errorBodyLimit);
    } catch (const client::HTTPError&) {
        throw AdvisorError(AdvisorError::Kind::network);
    } catch (const boost::system::system_error&) {
        throw AdvisorError(AdvisorError::Kind::network);
    }
    // Only 200 counts as success; even a 204 goes to failureFor and ends as a bad response.
    if (status != 200) throw failureFor(status, answer);

    // Counted before the answer is read, so an unusable answer is paid for in the meter too.
    JSON parsed = JSON::parse(answer, nullptr, false);
    // A body that was no JSON is no object either, so it skips the meter and is reported by
    // parseMessage.
    if (onUsage && parsed.is_object()) {
        auto usage = parsed.find("usage");
        if (usage != parsed.end() && usage->is_object()) onUsage(ClaudeAPI::usage(*usage));
    }
    co_return parseMessage(parsed);
}

PronunciationAdvisor::Result PronunciationAdvisor::parse(std::string_view body)
{
    return parseMessage(JSON::parse(body.begin(), body.end(), nullptr, false));
}

PronunciationAdvisor::Result PronunciationAdvisor::parseMessage(const JSON& parsed)
{
    if (parsed.is_discarded() || !parsed.is_object()) throw AdvisorError::badResponse("kein JSON");
    std::string stop = "?";
    if (auto it = parsed.find("stop_reason"); it != parsed.end() && it->is_string()) stop = it->get<std::string>();
    if (stop == "refusal") throw AdvisorError::badResponse("abgelehnt");

    std::string answer;
    std::vector<std::string> types;
    auto content = parsed.find("content");
    // One block that is not an object makes the whole content unusable: the answer stays empty and
    // parseText fails on it.
    bool blocks = content != parsed.end() && content->is_array();
    if (blocks)
        for (const auto& block : *content)
            if (!block.is_object()) blocks = false;
    if (blocks) {
        for (const auto& block : *content) {
            auto type = block.find("type");
            if (type == block.end() || !type->is_string()) continue;
            // The type is noted for the error text even when the block is not text. Text blocks
            // are joined without a separator, so an object spread over two of them is whole again.
            types.push_back(type->get<std::string>());
            if (*type == "text") answer += stringOr(block, "text");
        }
    }
    try {
        return parseText(answer);
    } catch (const AdvisorError& e) {
        // Adds to the detail what the log needs to tell a cut-off answer from an empty one, for
        // example "kein Objekt; stop=max_tokens; blocks=text; text=812 Zeichen". Only the length
        // of the answer is given, not its words.
        if (e.kind() != AdvisorError::Kind::badResponse) throw;
        std::string why = e.detail() + "; stop=" + stop + "; blocks=";
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (i > 0) why += ",";
            why += types[i];
        }
        why += "; text=" + std::to_string(text::graphemeCount(answer)) + " Zeichen";
        throw AdvisorError::badResponse(why);
    }
}

std::optional<std::string> PronunciationAdvisor::checkedRespelling(std::string_view spoken)
{
    // Normalized before it is measured and matched, so "Je  ru-salem" is judged and returned as
    // "Je ru-salem".
    const std::string normalized = whitespaceRuns().replaceAll(text::trim(spoken), " ");
    const std::size_t length = text::graphemeCount(normalized);
    if (length < 1 || length > 60) return std::nullopt;
    if (!respellingPattern().contains(normalized) || ipaSymbols().contains(normalized)) return std::nullopt;
    return normalized;
}

PronunciationAdvisor::Result PronunciationAdvisor::parseText(std::string_view answer)
{
    // From the first opening to the last closing brace, so that words around the object do no
    // harm: `Hier: {"ipa":"x"} Gruß` yields the object alone. Two objects side by side are cut out
    // as one piece, which is no valid JSON and is refused.
    const auto open = answer.find('{');
    const auto close = answer.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open >= close)
        throw AdvisorError::badResponse("kein Objekt");
    const std::string_view inner = answer.substr(open, close - open + 1);
    JSON object = JSON::parse(inner.begin(), inner.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) throw AdvisorError::badResponse("kein Objekt");

    // The pointers refer into `object`, which must stay alive and unchanged until the loop below
    // is done.
    std::vector<const JSON*> entries;
    if (auto it = object.find("suggestions"); it != object.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_object()) {
                // A single entry that is not an object discards the whole list, which then fails
                // below as having no valid respelling.
                entries.clear();
                break;
            }
            entries.push_back(&entry);
        }
    }
    Result result;
    std::vector<std::string> seen;
    for (const JSON* entry : entries) {
        auto spoken = checkedRespelling(stringOr(*entry, "spoken"));
        if (!spoken) continue;
        // Compared in lower case, so "Jona" and "jona" count once and the earlier one, ranked
        // better by the model, stays.
        std::string key = text::lower(*spoken);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(std::move(key));
        result.suggestions.push_back(
            Suggestion{*spoken, bounded(stringOr(*entry, "ipa"), 60), bounded(stringOr(*entry, "note"), 120)});
        // Counts accepted entries, not read ones: if the second of four is dropped, the result
        // holds the first, third and fourth.
        if (result.suggestions.size() == 3) break;
    }
    // One or two valid respellings are enough; only none is an error. A missing `ipa` of the whole
    // word just stays empty.
    if (result.suggestions.empty()) throw AdvisorError::badResponse("keine gültige Umschreibung");
    result.ipa = bounded(stringOr(object, "ipa"), 60);
    return result;
}

namespace {

// One table serves writing and reading, so the keys of the two directions cannot drift apart.
constexpr auto pronunciationSuggestionFields =
    std::make_tuple(json::field("spoken", &PronunciationAdvisor::Suggestion::spoken),
                    json::field("ipa", &PronunciationAdvisor::Suggestion::ipa),
                    json::field("note", &PronunciationAdvisor::Suggestion::note));

constexpr auto pronunciationResultFields =
    std::make_tuple(json::field("ipa", &PronunciationAdvisor::Result::ipa),
                    json::field("suggestions", &PronunciationAdvisor::Result::suggestions));

} // namespace

void to_json(JSON& j, const PronunciationAdvisor::Suggestion& s)
{
    json::putFields(j, s, pronunciationSuggestionFields);
}
void from_json(const JSON& j, PronunciationAdvisor::Suggestion& s)
{
    // The value is read completely before it is assigned, so a decoding error leaves `s` as it
    // was.
    s = json::readFields(j, pronunciationSuggestionFields);
}

void to_json(JSON& j, const PronunciationAdvisor::Result& r) { json::putFields(j, r, pronunciationResultFields); }
void from_json(const JSON& j, PronunciationAdvisor::Result& r) { r = json::readFields(j, pronunciationResultFields); }

} // namespace kelvane
