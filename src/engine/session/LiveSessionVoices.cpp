// The session's side of the pronunciation tool (what it offers, respelling suggestions from
// the language model) and of the running costs of the paid services.

#include <cmath>
#include <cstdlib>

#include "core/records/ElevenCreditsStatus.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/translation/PronunciationAdvisor.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace {

using Advisor = PronunciationAdvisor;

// The reply text; "{}" when it cannot be written (text that is no UTF-8).
std::string voicesReplyText(const JSON& value)
{
    // Callers pass text here that came from a request or from the language model, so a dump that
    // throws must not end the whole operation. The caller then gets an empty object, which is
    // still valid JSON.
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

// The request object; anything else counts as an empty one.
JSON voicesRequest(std::string_view body)
{
    // With exceptions switched off, malformed text comes back as a discarded value instead of
    // throwing. An array or a bare number is valid JSON but is replaced as well, so whoever reads
    // keys from the result can rely on an object.
    JSON parsed = JSON::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return JSON::object();
    return parsed;
}

// A missing key and a value of another type, such as a number or null, both give the empty string.
// Callers therefore test only for empty and meet no type error from get().
std::string requestText(const JSON& request, std::string_view key)
{
    auto it = request.find(key);
    return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Suggestions without the language model, for demonstrations and tests.
bool fakePronunciation() { return std::getenv("KELVANELIVE_FAKE_PRONUNCIATION") != nullptr; }

// Works on graphemes, not bytes, so a first letter of several bytes such as "ä" is raised as a
// whole; the rest is copied unchanged. An empty word stays empty, which happens when
// fakeSuggestions has removed every letter of a word like "h".
std::string capitalized(std::string_view word)
{
    const auto letters = text::graphemes(word);
    if (letters.empty()) return {};
    std::string out = text::upper(letters.front());
    for (std::size_t i = 1; i < letters.size(); ++i) out += letters[i];
    return out;
}

// The fixed answer of the stand-in advisor, as the model would write it.
Advisor::Result fakeSuggestions(const std::string& word)
{
    const std::string lowered = text::lower(word);
    // Going byte by byte is enough here: in UTF-8 the byte for "h" never occurs inside a longer
    // character. "hahn" leaves "an".
    std::string withoutH;
    for (char c : lowered)
        if (c != 'h') withoutH.push_back(c);
    // A hyphen goes in before the letters at index 2, 4, 6 and so on, so none stands at the start
    // or the end: "thomas" becomes "th-om-as".
    std::string syllables;
    const auto letters = text::graphemes(lowered);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0 && i % 2 == 0) syllables += '-';
        syllables += letters[i];
    }
    JSON answer{
        {"ipa", "ˈtɛst"},
        {"suggestions",
         JSON::array(
             {JSON{{"spoken", capitalized(withoutH)}, {"ipa", "ˈtɛst"}, {"note", "Attrappe: h fällt weg"}},
              JSON{{"spoken", capitalized(syllables)}, {"ipa", "ˈtɛs.t"}, {"note", "Attrappe: Silben getrennt"}},
              JSON{{"spoken", capitalized(lowered) + "e"}, {"ipa", "ˈtɛstə"}, {"note", "Attrappe"}}})}};
    return Advisor::parseText(json::dump(answer));
}

// Only a bad word is the caller's mistake and becomes a bad request; the other kinds are reported
// as unavailable, each with a text that tells the operator what to do.
ControllerError suggestionFailure(const Advisor::AdvisorError& error)
{
    using Kind = Advisor::AdvisorError::Kind;
    // There is no default branch, so a compiler can warn when a new kind has no text. An unusable
    // answer leaves the switch and gets the general text below it.
    switch (error.kind()) {
    case Kind::badWord:
        return ControllerError::badRequest("Bitte ein einzelnes Wort eingeben (Buchstaben, ohne Leerzeichen).");
    case Kind::noKey:
        return ControllerError::unavailable("Kein Claude-Schlüssel auf diesem Computer – Vorschläge brauchen ihn.");
    case Kind::unauthorized:
        return ControllerError::unavailable("Claude lehnt den Schlüssel ab (ungültig oder gesperrt).");
    case Kind::noCredit:
        return ControllerError::unavailable("Claude-Guthaben aufgebraucht – in der Claude-Konsole aufladen.");
    case Kind::busy:
        return ControllerError::unavailable("Claude ist gerade ausgelastet – bitte gleich nochmal versuchen.");
    case Kind::network: return ControllerError::unavailable("Keine Verbindung zu Claude (Internet?).");
    case Kind::badResponse: break;
    }
    return ControllerError::unavailable("Claude hat keine brauchbaren Vorschläge geliefert – bitte nochmal versuchen.");
}

} // namespace

PronunciationAdvisor LiveSession::makePronunciationAdvisor()
{
    // An advisor given in the configuration is used as it is: the model, key provider, token limit
    // and usage handler set below do not apply to it. Otherwise a new one is built at each call,
    // so a changed model setting counts from the next request.
    if (config_.pronunciationAdvisor) return *config_.pronunciationAdvisor;
    const std::string model = settings().claudeModel;
    PronunciationAdvisor advisor(model, std::string(ClaudeAPI::defaultBaseURL), claudeKeyProvider(), HTTPClient{});
    advisor.maxTokens = ClaudeAPI::pronunciationMaxTokens;
    advisor.onUsage = usageHandler(model);
    return advisor;
}

// A code is accepted if either the session's own languages or the default ones know it. A missing,
// non-text or unknown code becomes "en", so this never fails.
std::string LiveSession::requestLanguage(const JSON& request) const
{
    std::string code = requestText(request, "language");
    if (code.empty()) return "en";
    if (Language::byCode(code, settings().languages) || Language::byCode(code, Language::defaults())) return code;
    return "en";
}

LiveSession::Task<LiveSession::Bytes> LiveSession::pronunciationInfoJSON()
{
    // A call from elsewhere is repeated through enter(), and only one that finds itself on the
    // strand goes on, since the code below reads session state.
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::pronunciationInfoJSON);
    const auto advisor = makePronunciationAdvisor();
    auto director = directorForPreview();
    const bool key = fakePronunciation() || (advisor.apiKeyProvider && advisor.apiKeyProvider().has_value());
    JSON reply{{"sentences", PronunciationSentences::byLanguage()},
               {"creditsPerCharacter", creditMeter()->creditsPerCharacter()},
               {"elevenUsable", director->eleven().isUsable()},
               {"claudeKey", key},
               {"model", advisor.model}};
    co_return voicesReplyText(reply);
}

LiveSession::Task<LiveSession::Bytes> LiveSession::pronunciationSuggest(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::pronunciationSuggest, std::move(json));
    const JSON request = voicesRequest(json);
    const std::string word = requestText(request, "word");
    const std::string hint = requestText(request, "hint");
    const std::string language = requestLanguage(request);

    Advisor::Result result;
    // An advisor error is turned into the caller's error inside the handler and thrown after it.
    // Exceptions of other types pass through unchanged.
    std::optional<ControllerError> failure;
    try {
        if (fakePronunciation()) {
            // fakeSuggestions does not check its word, so that is done here; a refused word raises
            // the same error kind the handler below turns into a bad request.
            auto cleaned = Advisor::cleanWord(word);
            if (!cleaned) throw Advisor::AdvisorError(Advisor::AdvisorError::Kind::badWord);
            result = fakeSuggestions(*cleaned);
        } else {
            const auto advisor = makePronunciationAdvisor();
            // The advisor lives in this block until the answer is there. The session may change
            // during the wait, but word, hint and language are copies taken before it.
            result = co_await advisor.suggest(word, language, hint);
        }
    } catch (const Advisor::AdvisorError& e) {
        // The caller's text does not say what was wrong with the answer, so the detail goes to the
        // log.
        if (e.kind() == Advisor::AdvisorError::Kind::badResponse)
            note(LogLevel::warning, "Aussprache-Vorschläge unbrauchbar: " + e.detail());
        failure = suggestionFailure(e);
    }
    if (failure) throw *failure;

    note(LogLevel::info, "Aussprache-Vorschläge für ein Wort (" + language + ") geholt");
    JSON suggestions = JSON::array();
    for (const auto& s : result.suggestions)
        suggestions.push_back(JSON{{"spoken", s.spoken}, {"ipa", s.ipa}, {"note", s.note}});
    JSON reply{{"language", language}, {"ipa", result.ipa}, {"suggestions", std::move(suggestions)}};
    co_return voicesReplyText(reply);
}

} // namespace kelvane
