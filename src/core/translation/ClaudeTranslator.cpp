/*
 * Runs one HTTP exchange per translation and feeds its result into a stream. translate() encodes
 * the body, packs all the exchange needs into an Exchange and returns the stream at once, while
 * run() sends the request on the executor and passes the bytes through a line splitter and a
 * ClaudeStreamReader. Failures reach the consumer through the stream's end.
 */
#include "core/translation/ClaudeTranslator.hpp"

#include "core/http/SSELineSplitter.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ClaudeStreamReader.hpp"
#include "core/translation/PieceTask.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

using Pieces = AsyncStream<TranslationPiece>;

// Holds one translation's own copies, so run() does not touch the translator and later changes to
// its fields do not affect a running exchange.
struct ClaudeTranslator::Exchange {
    HTTPClient session;
    std::string baseURL;
    KeyProvider apiKeyProvider;
    std::string body;
    std::vector<std::string> targets;
    UsageHandler onUsage;
    Pieces::Continuation out;
};

namespace {

// An error answer's body, its lines joined without separator, as the log shows it.
std::string joinedLines(std::string_view body)
{
    SSELineSplitter splitter;
    std::string joined;
    for (const auto& line : splitter.feed(body)) joined += line;
    for (const auto& line : splitter.finish()) joined += line;
    return text::toValidUTF8(joined);
}

// Status 429 and those from 500 up become "unavailable" with the status alone. Others, such as
// 400, become "HTTP 400: " plus at most 200 graphemes of the body.
TranslationError statusError(int status, std::string_view body)
{
    const std::string http = "HTTP " + std::to_string(status);
    if (status == 429 || status >= 500) return TranslationError::unavailable(http);
    return TranslationError::badResponse(http + ": " + std::string(text::prefixGraphemes(joinedLines(body), 200)));
}

} // namespace

ClaudeTranslator::ClaudeTranslator(asio::any_io_executor executor, std::string model_, std::string baseURL_,
                                   KeyProvider apiKeyProvider_, HTTPClient session_)
    : model(std::move(model_)), baseURL(std::move(baseURL_)), apiKeyProvider(std::move(apiKeyProvider_)),
      session(std::move(session_)), executor_(std::move(executor))
{
}

asio::awaitable<bool> ClaudeTranslator::isAvailable(std::vector<std::string>, SourceLanguage)
{
    auto key = apiKeyProvider ? apiKeyProvider() : std::nullopt;
    co_return key && !key->empty();
}

JSON ClaudeTranslator::body(const TranslationRequest& request) const
{
    return ClaudeAPI::translationBody(model, maxTokens, stableSystemPrompt(request), volatileSystemPrompt(request),
                                      request.text);
}

AsyncStream<TranslationPiece> ClaudeTranslator::translate(const TranslationRequest& request)
{
    auto [stream, out] = Pieces::makeStream();
    std::string encoded;
    try {
        // Encoding happens before the task starts; if it throws, the caller still gets a stream,
        // one already finished with that exception.
        encoded = json::dump(body(request));
    } catch (...) {
        out.finish(std::current_exception());
        return std::move(stream);
    }

    Exchange exchange{session, baseURL, apiKeyProvider, std::move(encoded), request.targets, onUsage, out};
    spawnPieceTask(executor_, out, run(std::move(exchange)), "Claude");
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(stream);
}

// The exchange is taken by value so that it lives in the coroutine frame across every suspension.
asio::awaitable<void> ClaudeTranslator::run(Exchange exchange)
{
    Pieces::Continuation& out = exchange.out;
    std::optional<std::string> key = exchange.apiKeyProvider ? exchange.apiKeyProvider() : std::nullopt;
    if (!key || key->empty()) {
        out.finish(std::make_exception_ptr(TranslationError::unavailable("kein Schlüssel")));
        co_return;
    }

    ClaudeStreamReader reader(exchange.targets);
    bool answered = false;
    bool reported = false;
    auto report = [&] {
        if (reported || !answered) return;
        // Set before the handler runs: if the handler throws, the catch block calls report() again
        // and must not count the same usage twice.
        reported = true;
        const TokenUsage usage = reader.usage();
        if (usage.total() > 0 && exchange.onUsage) exchange.onUsage(usage);
    };
    try {
        HTTPRequest request =
            ClaudeAPI::messagesRequest(exchange.baseURL, *key, std::move(exchange.body), ClaudeAPI::translationTimeout);
        key.reset();
        HTTPResponseReader response = co_await exchange.session.open(std::move(request));
        if (response.status() != 200) {
            const std::string body = co_await response.readAll(HTTPResponseReader::errorBodyLimit);
            out.finish(std::make_exception_ptr(statusError(response.status(), body)));
            co_return;
        }
        answered = true;
        SSELineSplitter lines;
        bool more = true;
        while (more && !reader.ended()) {
            std::optional<std::string> bytes = co_await response.read();
            more = bytes.has_value();
            // When the input ends, finish() hands over a last line that had no line end.
            for (const auto& line : more ? lines.feed(*bytes) : lines.finish()) {
                for (auto& piece : reader.line(line)) out.yield(std::move(piece));
                if (reader.ended()) break;
            }
        }
        // The loop can stop at the final event with the body not read to its end, so the response
        // is closed explicitly.
        response.close();
        report();
        if (auto error = reader.outcome())
            out.finish(std::make_exception_ptr(*error));
        else
            out.finish();
    } catch (...) {
        // A connection lost mid-answer still reports the tokens counted so far.
        report();
        out.finish(std::current_exception());
    }
}

} // namespace kelvane
