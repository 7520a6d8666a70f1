/*
 * Carries one request to the Messages API and reduces the answer to a Reply. send() fetches the
 * key, races the HTTP call against a timer, sorts failures by status and passes a 200 body to
 * claudeExchangeReply(), which picks out stop reason, token counts, text and thinking. Nothing is
 * kept between calls.
 */
#include "core/cues/ClaudeExchange.hpp"

#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/text/Text.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

asio::awaitable<void> claudeExchangeDeadline(std::chrono::milliseconds timeout)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
    // as_tuple delivers the wait's error as a value, so cancelling the timer raises no exception
    // here.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

ClaudeExchange::Reply claudeExchangeReply(const std::string& body)
{
    const JSON object = json::parse(body);
    if (!object.is_object()) throw TranslationError::badResponse("kein JSON");
    ClaudeExchange::Reply reply;
    if (const JSON* stop = json::member(object, "stop_reason"); stop && stop->is_string())
        reply.stopReason = stop->get<std::string>();
    // Checked before usage and content are read, so a refusal reaches the caller as an error
    // without a Reply.
    if (reply.stopReason == "refusal") throw TranslationError::refused();
    if (const JSON* usage = json::member(object, "usage"); usage && usage->is_object()) {
        reply.usage = ClaudeAPI::usage(*usage);
        const JSON* tokens = json::member(json::member(usage, "output_tokens_details"), "thinking_tokens");
        if (tokens && tokens->is_number_integer()) reply.thinkingTokens = tokens->get<std::int64_t>();
    }
    std::string thinking;
    if (const JSON* content = json::member(object, "content"); content && content->is_array()) {
        for (const JSON& block : *content) {
            if (!block.is_object()) continue;
            const JSON* type = json::member(block, "type");
            // Blocks without a string type, and types other than the two below, are passed over,
            // so further kinds of block do not spoil the answer.
            if (!type || !type->is_string()) continue;
            if (*type == "text") {
                if (const JSON* t = json::member(block, "text"); t && t->is_string())
                    reply.text += t->get_ref<const std::string&>();
            } else if (*type == "thinking") {
                const JSON* t = json::member(block, "thinking");
                if (!t || !t->is_string()) continue;
                const auto trimmed = text::trim(t->get_ref<const std::string&>());
                if (trimmed.empty()) continue;
                // Blocks "a ", " " and "b" give "a", a blank line and "b"; the empty one adds no
                // separator.
                if (!thinking.empty()) thinking += "\n\n";
                thinking += trimmed;
            }
        }
    }
    if (!thinking.empty()) reply.thinking = std::move(thinking);
    return reply;
}

} // namespace

bool ClaudeExchange::hasKey(const KeyProvider& apiKeyProvider)
{
    // Calling an empty std::function would throw, so a missing provider counts as having no key.
    auto key = apiKeyProvider ? apiKeyProvider() : std::nullopt;
    return key && !key->empty();
}

asio::awaitable<ClaudeExchange::Reply> ClaudeExchange::send(HTTPClient session, std::string baseURL,
                                                            KeyProvider apiKeyProvider, std::string body,
                                                            std::chrono::milliseconds timeout, std::size_t excerptBytes)
{
    std::optional<std::string> key = apiKeyProvider ? apiKeyProvider() : std::nullopt;
    if (!key || key->empty()) throw TranslationError::unavailable("kein Schlüssel");
    // This argument is cut to whole seconds: 6500 ms is passed as 6 s. The two limits set below
    // and the deadline keep the milliseconds.
    HTTPRequest request = ClaudeAPI::messagesRequest(baseURL, std::move(*key), std::move(body),
                                                     std::chrono::duration_cast<std::chrono::seconds>(timeout));
    request.connectTimeout = timeout;
    request.idleTimeout = timeout;
    key.reset();

    const auto start = std::chrono::steady_clock::now();
    // Whichever ends first cancels the other: a time-out closes the connection, so an answer
    // that comes later is never read. Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto exchange = session.fetch(std::move(request));
    auto deadline = claudeExchangeDeadline(timeout);
    auto race = std::move(exchange) || std::move(deadline);
    std::variant<HTTPResponse, std::monostate> outcome = co_await std::move(race);
    // Index 1 is the deadline's void result, held as std::monostate.
    if (outcome.index() == 1) throw TranslationError::timeout();
    HTTPResponse response = std::move(std::get<0>(outcome));

    if (response.status != 200) {
        const std::string http = "HTTP " + std::to_string(response.status);
        // 429 and 5xx become unavailable; any other status but 200, such as 404, becomes
        // badResponse with an excerpt.
        if (response.status == 429 || response.status >= 500) throw TranslationError::unavailable(http);
        // substr counts bytes and may split a multi-byte character, so the cut piece is made valid
        // UTF-8 afterwards.
        throw TranslationError::badResponse(http + ": " + text::toValidUTF8(response.body.substr(0, excerptBytes)));
    }
    Reply reply = claudeExchangeReply(response.body);
    // Measured after parsing, so reading the JSON is part of the latency.
    reply.latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    co_return reply;
}

} // namespace kelvane
