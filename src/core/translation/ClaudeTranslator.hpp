#pragma once

// The translator on the Anthropic Messages API: one streamed request per sentence carries all
// target languages; the answer, one JSON object of language code to translation, is read
// while it streams, and each language is handed on the moment its string closes, so the
// first languages are shown and spoken while the model still writes the others.
//
// Configure before sharing: the fields are read without a lock when a translation starts,
// and each translation works on its own copy. Concurrent translations share only the HTTP
// client, the key provider and the usage handler, which must be callable from any thread.
// Create with std::make_shared.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/records/TokenUsage.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/translation/ClaudeKeys.hpp"
#include "core/translation/ClaudePrompts.hpp"
#include "core/translation/Translator.hpp"

namespace kelvane {

class ClaudeTranslator final : public Translator {
public:
    using KeyProvider = std::function<std::optional<std::string>()>;
    using UsageHandler = std::function<void(const TokenUsage&)>;

    static constexpr std::string_view keychainService = ClaudeKeys::keychainService;
    static constexpr std::string_view defaultModel = ClaudeAPI::defaultModel;
    static constexpr std::string_view defaultBaseURL = ClaudeAPI::defaultBaseURL;
    // The environment override of the key.
    static std::optional<std::string> runtimeAPIKey() { return ClaudeKeys::runtimeAPIKey(); }
    // The full lookup; blocking, so the live session gives the translator ServiceKeys's cached
    // key provider instead of calling this per request.
    static std::optional<std::string> keychainAPIKey() { return ClaudeKeys::keychainAPIKey(); }

    // Exchanges run on `executor` (their sockets too).
    ClaudeTranslator(boost::asio::any_io_executor executor, std::string model, std::string baseURL,
                     KeyProvider apiKeyProvider, HTTPClient session);

    std::string name() const override { return "Claude"; }
    // Whether the key provider has a key; the languages are not consulted.
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    // Ending or dropping the stream cancels the exchange and closes its connection.
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;

    // The body of the request for `request`, as it is sent.
    JSON body(const TranslationRequest& request) const;

    static std::string stableSystemPrompt(const TranslationRequest& r) { return ClaudePrompts::stableSystemPrompt(r); }
    static std::string volatileSystemPrompt(const TranslationRequest& r)
    {
        return ClaudePrompts::volatileSystemPrompt(r);
    }

    std::string model;
    std::string baseURL;
    KeyProvider apiKeyProvider;
    HTTPClient session;
    int maxTokens = ClaudeAPI::translationMaxTokens;
    UsageHandler onUsage;

private:
    struct Exchange;
    static boost::asio::awaitable<void> run(Exchange exchange);

    boost::asio::any_io_executor executor_;
};

using ClaudeTranslatorPtr = std::shared_ptr<ClaudeTranslator>;

} // namespace kelvane
