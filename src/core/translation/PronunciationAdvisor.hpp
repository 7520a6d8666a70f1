#pragma once

// Asks the LLM service for spoken respellings of one word that a voice mispronounces: up to
// three respellings in ordinary letters of the voice's language, each with its IPA and a
// short German note, plus the IPA of the wanted pronunciation. What the model answers is
// checked here; respellings a synthesizer cannot read (IPA symbols, digits, punctuation)
// are dropped.
//
// A value: copies are independent. `suggest` shares nothing with other calls except the
// answer schema, built once; `apiKeyProvider` and `onUsage` must be callable from any thread.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/records/TokenUsage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class PronunciationAdvisor {
public:
    using KeyProvider = std::function<std::optional<std::string>()>;
    using UsageHandler = std::function<void(const TokenUsage&)>;

    struct Suggestion {
        std::string spoken;
        std::string ipa;
        std::string note;
        bool operator==(const Suggestion&) const = default;
    };

    struct Result {
        // The wanted pronunciation.
        std::string ipa;
        std::vector<Suggestion> suggestions;
        bool operator==(const Result&) const = default;
    };

    class AdvisorError : public std::runtime_error {
    public:
        enum class Kind { badResponse, noKey, badWord, unauthorized, noCredit, busy, network };

        explicit AdvisorError(Kind kind, std::string detail = {});
        static AdvisorError badResponse(std::string why) { return AdvisorError(Kind::badResponse, std::move(why)); }

        Kind kind() const noexcept { return kind_; }
        // Why the answer was unusable, for the log (badResponse only).
        const std::string& detail() const noexcept { return detail_; }
        // The German text shown to the operator.
        std::string_view message() const noexcept;

        bool operator==(const AdvisorError& other) const noexcept
        {
            return kind_ == other.kind_ && detail_ == other.detail_;
        }

    private:
        Kind kind_;
        std::string detail_;
    };

    PronunciationAdvisor(std::string model, std::string baseURL, KeyProvider apiKeyProvider, HTTPClient session);

    std::string model;
    std::string baseURL;
    KeyProvider apiKeyProvider;
    HTTPClient session;
    int maxTokens;
    UsageHandler onUsage;

    // The word trimmed, or nothing when it is not one word of 1 to 40 characters.
    static std::optional<std::string> cleanWord(std::string_view word);
    // One line of at most 120 characters.
    static std::string cleanHint(std::string_view hint);
    static const std::string& systemPrompt();
    static std::string userPrompt(std::string_view word, std::string_view language, std::string_view hint);
    static const JSON& answerSchema();

    JSON body(std::string_view word, std::string_view language, std::string_view hint) const;

    // The whole exchange; throws AdvisorError.
    boost::asio::awaitable<Result> suggest(std::string word, std::string language, std::string hint) const;

    // A complete response body of the messages service.
    static Result parse(std::string_view body);
    // The model's answer text.
    static Result parseText(std::string_view text);
    // The respelling normalized, or nothing when a synthesizer could not read it as meant.
    static std::optional<std::string> checkedRespelling(std::string_view spoken);

private:
    // `parse` on the body already decoded (discarded when it was no JSON).
    static Result parseMessage(const JSON& parsed);
};

void to_json(JSON& j, const PronunciationAdvisor::Suggestion& s);
void from_json(const JSON& j, PronunciationAdvisor::Suggestion& s);
void to_json(JSON& j, const PronunciationAdvisor::Result& r);
void from_json(const JSON& j, PronunciationAdvisor::Result& r);

} // namespace kelvane
