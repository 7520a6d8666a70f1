/*
 * Sends one director request through ClaudeExchange and turns the reply into a CueDirectorPlan.
 * think() builds the body from the current settings, awaits the exchange, parses the text and then
 * adds cost, latency and the raw answer to the plan. Errors thrown by the exchange pass through to
 * the caller.
 */
#include "core/cues/ClaudeCueDirector.hpp"

#include "core/cues/CueDirectorPrompt.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

ClaudeCueDirector::ClaudeCueDirector(std::string model_, std::string effort_, bool denktext_, std::string baseURL_,
                                     KeyProvider apiKeyProvider_, HTTPClient session_)
    : model(std::move(model_)), effort(std::move(effort_)), denktext(denktext_), baseURL(std::move(baseURL_)),
      apiKeyProvider(std::move(apiKeyProvider_)), session(std::move(session_))
{
}

bool ClaudeCueDirector::isAvailable() const { return ClaudeExchange::hasKey(apiKeyProvider); }

JSON ClaudeCueDirector::body(const CueDirectorRequest& request) const
{
    const JSON schema = CueDirectorPrompt::schema();
    return ClaudeAPI::cueDirectorBody(model, maxTokens, effort, denktext, structured ? &schema : nullptr,
                                      request.stable, request.volatileText);
}

asio::awaitable<CueDirectorPlan> ClaudeCueDirector::think(CueDirectorRequest request)
{
    // The price belongs to the model that was asked, even if the member changes during the wait.
    const std::string priced = model;
    std::string encoded = json::dump(body(request));
    ClaudeExchange::Reply reply =
        co_await ClaudeExchange::send(session, baseURL, apiKeyProvider, std::move(encoded), timeout, errorExcerpt);
    // Parsed while reply.text is still whole; it is moved into plan.raw below.
    CueDirectorPlan plan = CueDirectorPlan::parse(reply.text).value_or(CueDirectorPlan::leer);
    plan.usage = reply.usage;
    plan.usd = ClaudePrices::cost(priced, reply.usage);
    plan.latency = reply.latency;
    // Either sign is enough: a plan already marked by parse(), or a reply that stopped at the
    // token limit.
    plan.truncated = plan.truncated || reply.stopReason == "max_tokens";
    plan.stopReason = reply.stopReason;
    plan.raw = std::move(reply.text);
    plan.denktext = std::move(reply.thinking);
    plan.reasoningTokens = reply.thinkingTokens;
    co_return plan;
}

} // namespace kelvane
