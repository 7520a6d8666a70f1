/*
 * Asks one look-ahead question through ClaudeExchange and turns the reply into a LookaheadAnswer.
 * ask() encodes the body before it first suspends, then parses the returned text and adds usage,
 * cost and latency. Exceptions from the exchange are left to the caller.
 */
#include "core/cues/ClaudeLookahead.hpp"

#include "core/translation/ClaudePrices.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

ClaudeLookahead::ClaudeLookahead(std::string model_, std::string baseURL_, KeyProvider apiKeyProvider_,
                                 HTTPClient session_)
    : model(std::move(model_)), baseURL(std::move(baseURL_)), apiKeyProvider(std::move(apiKeyProvider_)),
      session(std::move(session_))
{
}

bool ClaudeLookahead::isAvailable() const { return ClaudeExchange::hasKey(apiKeyProvider); }

JSON ClaudeLookahead::body(const LookaheadRequest& request) const
{
    return ClaudeAPI::lookaheadBody(model, maxTokens, request.stable, request.volatileText);
}

asio::awaitable<LookaheadAnswer> ClaudeLookahead::ask(LookaheadRequest request)
{
    // Copied before the first suspension: the client may be reconfigured while this runs.
    const std::string priced = model;
    std::string encoded = json::dump(body(request));
    ClaudeExchange::Reply reply =
        co_await ClaudeExchange::send(session, baseURL, apiKeyProvider, std::move(encoded), timeout, errorExcerpt);
    // Must precede the move of reply.text into answer.raw; the raw text is kept even when parsing
    // fails.
    LookaheadAnswer answer = LookaheadAnswer::parse(reply.text).value_or(LookaheadAnswer::none);
    answer.usage = reply.usage;
    answer.usd = ClaudePrices::cost(priced, reply.usage);
    answer.latency = reply.latency;
    answer.raw = std::move(reply.text);
    co_return answer;
}

} // namespace kelvane
