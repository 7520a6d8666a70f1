#pragma once

// The translator on the vendor's online platform: one POST per sentence with the sentence,
// its targets, a little context and the relevant glossary terms, answered with all languages
// at once. Missing languages are asked for once more; server and transport errors are
// repeated after a pause, HTTP 429 after the server's Retry-After when it is short.
//
// The platform also tells this computer to stop: when another device sends, when access is
// refused or when server translation is not set up. That sets one process-wide block under
// which every AccountTranslator reports itself unavailable until release() releases it (the
// live session does so whenever it builds the translator, the account client when the
// operator closes the sender notice).
//
// The token goes only to https addresses, or http on loopback (local test servers); a token
// with control or invisible characters counts as no token.
//
// Configure before sharing: each translation copies the fields when it starts. The token
// provider, the cost handler and the sleep may be called from any thread. Create with
// std::make_shared.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/translation/Translator.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class AccountTranslator final : public Translator {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    using CostHandler = std::function<void(std::int64_t)>;
    // Waits on a monotonic clock; ends with the cancellation error when cancelled.
    using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

    static constexpr std::string_view endpointPath = "api/v1/live/mac/uebersetzen";
    static constexpr std::size_t maxTargets = 12;
    static constexpr std::size_t maxSentenceCharacters = 2000;
    static constexpr std::size_t maxContextCharacters = 4000;
    static constexpr std::size_t maxGlossaryLines = 20;
    static constexpr std::chrono::milliseconds longestRetryAfter{2000};

    // The decoded answer of the endpoint.
    struct Reply {
        std::optional<std::string> id;
        std::optional<std::map<std::string, std::string>> translations;
        std::optional<std::map<std::string, std::string>> error;
        std::optional<std::int64_t> costsMikro;

        // Throws DecodeError when a key holds another type; absent or null keys stay empty.
        static Reply decode(const JSON& value);
    };

    // Exchanges run on `executor`; `session` sends them.
    AccountTranslator(boost::asio::any_io_executor executor, boost::urls::url baseURL, TokenProvider tokenProvider,
                      std::string boot, HTTPClient session = HTTPClient{});

    // "mac-" and a random 32-bit number in lower-case hexadecimal without leading zeros.
    static std::string newBoot();
    // Releases the process-wide block.
    static void release();
    static bool blocked();

    std::string name() const override { return "Konto"; }
    // A token with the platform's app-token prefix and no block; the languages do not matter.
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    // Ending or dropping the stream cancels the exchange (a request or a pause under way).
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;

    // The request body of one exchange, as it is sent.
    static JSON body(const TranslationRequest& request, const std::string& id, const std::vector<std::string>& targets);
    // The context text: the hints, then "Begriffe: " with up to 20 glossary hits.
    static std::string contextText(const TranslationRequest& request, const std::vector<std::string>& targets);
    // The endpoint under `base`.
    static std::string endpoint(const boost::urls::url& base);
    // Seconds of a Retry-After value: absent or no number counts as 1 s; may be negative
    // or not finite.
    static double retryAfterSeconds(const std::optional<std::string>& value);

    boost::urls::url baseURL;
    TokenProvider tokenProvider;
    std::string boot;
    HTTPClient session;
    double requestTimeout = 6.0;
    int retries = 2;
    std::chrono::milliseconds retryPause{700};
    CostHandler onCost;
    // Steady-timer sleep by default; tests record the pauses instead.
    Sleep sleep;

private:
    struct Exchange;
    static boost::asio::awaitable<void> run(Exchange exchange);
    static boost::asio::awaitable<Reply> send(const Exchange& exchange, std::string id,
                                              std::vector<std::string> targets);

    boost::asio::any_io_executor executor_;
};

using AccountTranslatorPtr = std::shared_ptr<AccountTranslator>;

} // namespace kelvane
