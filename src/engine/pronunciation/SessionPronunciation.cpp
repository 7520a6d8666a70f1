#include "engine/pronunciation/SessionPronunciation.hpp"

// What the pronunciation tool offers and its respelling suggestions from the language model.

#include <cstdlib>
#include <exception>
#include <utility>

#include "core/control/ControllerError.hpp"
#include "core/records/Language.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/text/Text.hpp"
#include "core/translation/PronunciationAdvisor.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace {

using Advisor = PronunciationAdvisor;

// The reply text; "{}" when it cannot be written (text that is no UTF-8).
std::string voicesReplyText(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

// The request object; anything else counts as an empty one.
JSON voicesRequest(std::string_view body)
{
    // The `false` makes broken JSON come back as a discarded value instead of an exception, so it
    // ends up as an empty request with no word.
    JSON parsed = JSON::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return JSON::object();
    return parsed;
}

// A missing key and a value of another type both read as empty text: {"word": 5} is treated like a
// request without a word.
std::string requestText(const JSON& request, std::string_view key)
{
    auto it = request.find(key);
    return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Suggestions without the language model, for demonstrations and tests.
bool fakePronunciation() { return std::getenv("KELVANELIVE_FAKE_PRONUNCIATION") != nullptr; }

// Works on graphemes, not bytes, so a first letter such as "é" is raised whole. The remaining
// letters stay as they are, which is why callers pass lowered text.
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
    // For "Johann" the three spellings become "Joann", "Jo-ha-nn" and "Johanne". Removing 'h' byte
    // by byte cannot damage other letters, since in UTF-8 that byte never occurs inside a longer
    // character.
    const std::string lowered = text::lower(word);
    std::string withoutH;
    for (char c : lowered)
        if (c != 'h') withoutH.push_back(c);
    std::string syllables;
    const auto letters = text::graphemes(lowered);
    // The hyphen goes in before every third, fifth and later odd-numbered letter, so there is none
    // at the start or the end.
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

// Only a bad word is the caller's mistake and becomes badRequest; every other kind becomes
// unavailable, with a text telling the user what to do or check.
ControllerError suggestionFailure(const Advisor::AdvisorError& error)
{
    using Kind = Advisor::AdvisorError::Kind;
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
    // Leaves the switch for the general message below, which also serves any kind not listed here.
    case Kind::badResponse: break;
    }
    return ControllerError::unavailable("Claude hat keine brauchbaren Vorschläge geliefert – bitte nochmal versuchen.");
}

} // namespace

SessionPronunciation::SessionPronunciation(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

// Accepts a code known to the session's settings or to the built-in defaults, so a default
// language works even when the settings lack it. A missing or unknown code becomes "en" rather
// than an error.
std::string SessionPronunciation::requestLanguage(const JSON& request) const
{
    std::string code = requestText(request, "language");
    if (code.empty()) return "en";
    if (Language::byCode(code, host_.settings().languages) || Language::byCode(code, Language::defaults())) return code;
    return "en";
}

SessionPronunciation::Task<SessionPronunciation::Bytes> SessionPronunciation::pronunciationInfoJSON()
{
    KELVANE_ENTER_STRAND(executor_, pronunciationInfoJSON());
    const auto advisor = host_.advisor();
    auto director = host_.previewDirector();
    const bool key = fakePronunciation() || (advisor.apiKeyProvider && advisor.apiKeyProvider().has_value());
    JSON reply{{"sentences", PronunciationSentences::byLanguage()},
               {"creditsPerCharacter", host_.creditMeter().creditsPerCharacter()},
               {"elevenUsable", director->eleven().isUsable()},
               {"claudeKey", key},
               {"model", advisor.model}};
    co_return voicesReplyText(reply);
}

SessionPronunciation::Task<SessionPronunciation::Bytes> SessionPronunciation::pronunciationSuggest(Bytes json)
{
    KELVANE_ENTER_STRAND(executor_, pronunciationSuggest(std::move(json)));
    const JSON request = voicesRequest(json);
    const std::string word = requestText(request, "word");
    const std::string hint = requestText(request, "hint");
    const std::string language = requestLanguage(request);

    Advisor::Result result;
    // Carries the translated error out of the handler, to be thrown after it. Exceptions other
    // than AdvisorError are not caught and reach the caller unchanged.
    std::optional<ControllerError> failure;
    try {
        if (fakePronunciation()) {
            auto cleaned = Advisor::cleanWord(word);
            if (!cleaned) throw Advisor::AdvisorError(Advisor::AdvisorError::Kind::badWord);
            result = fakeSuggestions(*cleaned);
        } else {
            // A local copy in the coroutine's frame, so the advisor lives on while suggest() is
            // suspended.
            const auto advisor = host_.advisor();
            result = co_await advisor.suggest(word, language, hint);
        }
    } catch (const Advisor::AdvisorError& e) {
        // The detail goes to the log only; the caller gets the general sentence.
        if (e.kind() == Advisor::AdvisorError::Kind::badResponse)
            host_.note(LogLevel::warning, "Aussprache-Vorschläge unbrauchbar: " + e.detail());
        failure = suggestionFailure(e);
    }
    if (failure) throw *failure;

    // Names the language but not the word that was asked for.
    host_.note(LogLevel::info, "Aussprache-Vorschläge für ein Wort (" + language + ") geholt");
    JSON suggestions = JSON::array();
    for (const auto& s : result.suggestions)
        suggestions.push_back(JSON{{"spoken", s.spoken}, {"ipa", s.ipa}, {"note", s.note}});
    // Returns the language actually used, so a caller that sent an unknown code sees "en" here.
    JSON reply{{"language", language}, {"ipa", result.ipa}, {"suggestions", std::move(suggestions)}};
    co_return voicesReplyText(reply);
}

} // namespace kelvane
