/*
 * Turns one sentence into a stream of translations over HTTP. translate() copies the settings into
 * an Exchange and spawns run(), which calls send() for all targets and once more for codes the
 * first reply lacked. send() builds the body, repeats passing failures and throws for the rest;
 * run() hands the exception to the stream. A block flag shared by all instances is set in send()
 * and read by isAvailable(); translate() does not look at it, so a translation started under the
 * block still sends its request.
 */
#include "core/platform_client/AccountTranslator.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <openssl/rand.h>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPError.hpp"
#include "core/http/URLRules.hpp"
#include "core/platform_client/SenderNotice.hpp"
#include "core/secrets/ServiceKeyText.hpp"
#include "core/text/Text.hpp"
#include "core/translation/PieceTask.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"
#include "core/util/NotificationCenter.hpp"

namespace kelvane {

namespace asio = boost::asio;

using Pieces = AsyncStream<TranslationPiece>;

namespace {

// One flag without owner or count: a refusal met by one translator stops them all, and a single
// release() clears it however often it was set.
struct Block {
    std::mutex mutex;
    bool blocked = false;
};

Block& block()
{
    static Block b;
    return b;
}

void setBlocked()
{
    std::lock_guard lock(block().mutex);
    block().blocked = true;
}

asio::awaitable<void> steadySleep(std::chrono::milliseconds duration)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(duration);
    co_await timer.async_wait(asio::use_awaitable);
}

// The state is a handle on the coroutine's cancellation, not a snapshot, so the one send() takes
// before its loop still shows a cancel that comes during a later attempt.
void throwIfCancelled(asio::cancellation_state state)
{
    if (state.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
}

std::string cut(std::string_view text, std::size_t characters)
{
    return std::string(text::prefixGraphemes(text, characters));
}

// The provider's token, when it is one that may be sent.
std::optional<std::string> usableToken(const AccountTranslator::TokenProvider& provider)
{
    // Calling an empty std::function would throw, so a missing provider is treated like one
    // without a token.
    auto raw = provider ? provider() : std::nullopt;
    return raw ? ServiceKeyText::usable(*raw) : std::nullopt;
}

bool isCancellation(const boost::system::system_error& e) { return e.code() == asio::error::operation_aborted; }

} // namespace

// Lives in run()'s coroutine frame and owns its fields, so an exchange under way does not need the
// translator object to stay alive.
struct AccountTranslator::Exchange {
    HTTPClient session;
    std::string url;
    TokenProvider tokenProvider;
    std::chrono::milliseconds timeout;
    int retries;
    std::chrono::milliseconds retryPause;
    CostHandler onCost;
    Sleep sleep;
    TranslationRequest request;
    std::string requestID;
    Pieces::Continuation out;
};

AccountTranslator::Reply AccountTranslator::Reply::decode(const JSON& value)
{
    using Texts = std::map<std::string, std::string>;
    return Reply{json::optional<std::string>(value, "id"), json::optional<Texts>(value, "uebersetzungen"),
                 json::optional<Texts>(value, "fehler"), json::optional<std::int64_t>(value, "kostenMikro")};
}

AccountTranslator::AccountTranslator(asio::any_io_executor executor, boost::urls::url baseURL_,
                                     TokenProvider tokenProvider_, std::string boot_, HTTPClient session_)
    : baseURL(std::move(baseURL_)), tokenProvider(std::move(tokenProvider_)), boot(std::move(boot_)),
      session(std::move(session_)), sleep(steadySleep), executor_(std::move(executor))
{
}

std::string AccountTranslator::newBoot()
{
    std::uint32_t number = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&number), sizeof number) != 1)
        throw std::runtime_error("Keine Zufallszahl verfügbar");
    // Eight hexadecimal digits at most; to_chars adds no terminator, so the text is built from the
    // pointer range: 255 gives "mac-ff".
    char digits[9];
    auto end = std::to_chars(digits, digits + sizeof digits, number, 16).ptr;
    return "mac-" + std::string(digits, end);
}

void AccountTranslator::release()
{
    std::lock_guard lock(block().mutex);
    block().blocked = false;
}

bool AccountTranslator::blocked()
{
    std::lock_guard lock(block().mutex);
    return block().blocked;
}

// Decided without a request, so true does not mean the platform accepts the token; that shows only
// when send() gets its answer.
asio::awaitable<bool> AccountTranslator::isAvailable(std::vector<std::string>, SourceLanguage)
{
    auto token = usableToken(tokenProvider);
    co_return token && token->starts_with(Edition::appAccessPrefix) && !blocked();
}

std::string AccountTranslator::endpoint(const boost::urls::url& base)
{
    boost::urls::url url = base;
    auto segments = url.segments();
    // A base path "/x/" ends in an empty segment; without this step the result would hold
    // "/x//api".
    if (!segments.empty() && segments.back().empty()) segments.pop_back();
    std::string_view rest = endpointPath;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        // Pushed one by one, because a slash inside a single segment would be percent-encoded.
        segments.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return std::string(url.buffer());
}

std::string AccountTranslator::contextText(const TranslationRequest& request, const std::vector<std::string>& targets)
{
    std::string text(text::trim(request.hints));
    std::vector<std::string> lines;
    for (const auto& entry : request.glossaryHits) {
        if (lines.size() >= maxGlossaryLines) break;
        // Skipped entries use up none of the maxGlossaryLines places.
        if (entry.group == "Konto") continue;
        std::string parts;
        for (const auto& code : targets) {
            auto it = entry.translations.find(code);
            if (it == entry.translations.end() || it->second.empty()) continue;
            if (!parts.empty()) parts += "; ";
            parts += code + ": " + it->second;
        }
        lines.push_back(parts.empty() ? entry.term : entry.term + " → " + parts);
    }
    // Hints "Predigt" and the term "Gnade" with targets en and fr give "Predigt", a line break,
    // then "Begriffe: Gnade → en: grace; fr: grâce". A term without a text for these targets
    // stands alone.
    if (!lines.empty()) {
        if (!text.empty()) text += "\n";
        text += "Begriffe: ";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += " | ";
            text += lines[i];
        }
    }
    return text;
}

JSON AccountTranslator::body(const TranslationRequest& request, const std::string& id,
                             const std::vector<std::string>& targets)
{
    // Targets past the limit are not sent. With 15 targets the first request names 12; run() finds
    // the other three missing from the reply and asks for them in its second request.
    std::vector<std::string> targetCodes(
        targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(std::min(targets.size(), maxTargets)));
    JSON body = JSON::object();
    body["id"] = id;
    body["quelle"] = request.source.rawValue;
    body["satz"] = cut(request.text, maxSentenceCharacters);
    if (!request.context.empty()) {
        JSON previous = JSON::array();
        // Keeps the last two sentences: of five, indices 3 and 4. The size test stops the unsigned
        // subtraction from wrapping for shorter lists.
        const std::size_t from = request.context.size() > 2 ? request.context.size() - 2 : 0;
        for (std::size_t i = from; i < request.context.size(); ++i)
            previous.push_back(cut(request.context[i], maxSentenceCharacters));
        body["vorher"] = std::move(previous);
    }
    const std::string context = contextText(request, targetCodes);
    // Cut after joining, so an overlong text loses glossary terms at its end before it loses
    // hints.
    if (!context.empty()) body["kontext"] = cut(context, maxContextCharacters);
    body["ziele"] = std::move(targetCodes);
    return body;
}

double AccountTranslator::retryAfterSeconds(const std::optional<std::string>& value)
{
    if (!value) return 1.0;
    const std::string trimmed(text::trim(*value));
    if (trimmed.empty()) return 1.0;
    char* end = nullptr;
    const double seconds = std::strtod(trimmed.c_str(), &end);
    // The number must use up the whole text: "2" gives 2.0, while "2x" or an HTTP date gives 1.0.
    // strtod also takes "inf" and "nan", hence the isfinite test in send().
    if (end != trimmed.c_str() + trimmed.size()) return 1.0;
    return seconds;
}

AsyncStream<TranslationPiece> AccountTranslator::translate(const TranslationRequest& request)
{
    auto [stream, out] = Pieces::makeStream();
    // The lower bound turns a zero or negative setting into 1 ms; the default 6.0 gives 6000 ms.
    const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(requestTimeout, 0.001) * 1000));
    // With boot "mac-ff" and seq 7 the request id is "mac-ff:7", and run()'s second request
    // carries "mac-ff:7:r".
    Exchange exchange{session,
                      endpoint(baseURL),
                      tokenProvider,
                      timeout,
                      retries,
                      retryPause,
                      onCost,
                      sleep,
                      request,
                      boot + ":" + std::to_string(request.seq),
                      out};
    spawnPieceTask(executor_, out, run(std::move(exchange)), "Konto");
    return std::move(stream);
}

asio::awaitable<void> AccountTranslator::run(Exchange exchange)
{
    Pieces::Continuation& out = exchange.out;
    try {
        const auto& targets = exchange.request.targets;
        Reply first = co_await send(exchange, exchange.requestID, targets);
        std::vector<std::string> missing;
        for (const auto& code : targets) {
            // The null pointer marks a missing code; an empty text in the reply counts as an
            // answer and is not asked for again.
            const std::string* text = nullptr;
            if (first.translations)
                if (auto it = first.translations->find(code); it != first.translations->end()) text = &it->second;
            if (text)
                out.yield(TranslationPiece{code, *text});
            else
                missing.push_back(code);
        }
        if (!missing.empty()) {
            Reply second = co_await send(exchange, exchange.requestID + ":r", missing);
            // Codes missing here too are left out and the stream still ends normally. If this
            // request throws, the pieces already yielded stand and the stream ends with the error.
            if (second.translations)
                for (const auto& code : missing)
                    if (auto it = second.translations->find(code); it != second.translations->end())
                        out.yield(TranslationPiece{code, it->second});
        }
        out.finish();
    } catch (...) {
        out.finish(std::current_exception());
    }
}

// Returns a decoded reply or throws. One counter covers transport errors, 429 and the repeatable
// 5xx answers together: with retries = 2, a lost connection, a 429 and then a 502 use up all three
// requests. The repeats reuse the same id and body.
asio::awaitable<AccountTranslator::Reply> AccountTranslator::send(const Exchange& exchange, std::string id,
                                                                  std::vector<std::string> targets)
{
    // Read anew for each send(), so run()'s second request can carry a renewed token; repeats
    // inside the loop keep the first one.
    auto token = usableToken(exchange.tokenProvider);
    if (!token) throw TranslationError::unavailable("nicht angemeldet");
    if (!URLRules::isSafeForSecrets(exchange.url))
        throw TranslationError::unavailable("Konto: Adresse ohne https, Zugang nicht gesendet");

    HTTPRequest request;
    request.method = "POST";
    request.url = exchange.url;
    request.headers.add("Authorization", "Bearer " + *token);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json");
    request.body = json::dump(body(exchange.request, id, targets));
    request.connectTimeout = exchange.timeout;
    request.idleTimeout = exchange.timeout;
    token.reset();

    const auto cancellation = co_await asio::this_coro::cancellation_state;
    int attempts = 0;
    auto mayRepeat = [&] { return attempts < exchange.retries; };
    for (;;) {
        throwIfCancelled(cancellation);
        std::optional<HTTPResponse> answer;
        std::string transportError;
        try {
            answer = co_await exchange.session.fetch(request);
        } catch (const boost::system::system_error& e) {
            // A cancel must leave the loop here, or it would be repeated like a network failure.
            if (isCancellation(e)) throw;
            transportError = e.what();
        } catch (const client::HTTPError& e) {
            transportError = e.what();
        }
        // Handled outside the try because co_await is not allowed in a catch handler.
        if (!answer) {
            if (!mayRepeat()) throw TranslationError::unavailable("Konto: " + transportError);
            ++attempts;
            co_await exchange.sleep(exchange.retryPause);
            continue;
        }

        const int status = answer->status;
        const std::string& bytes = answer->body;
        // Must come before the 200 branch, since a sender notice can arrive with that status too.
        // The word search only spares most replies an extra parse; a translation containing
        // "uebernommen" also passes it, and SenderNotice::read decides.
        if ((status == 200 || status == 409) &&
            (bytes.find("uebernommen") != std::string::npos || bytes.find("sender_aktiv") != std::string::npos)) {
            if (auto notice = SenderNotice::read(std::string_view(bytes))) {
                // Set before the post, so an observer that asks blocked() already gets true.
                setBlocked();
                NotificationCenter::defaultCenter().post(SenderNotice::notificationName, *notice);
                throw TranslationError::unavailable("Konto: " + notice->text);
            }
        }
        if (status == 200) {
            Reply reply;
            try {
                reply = Reply::decode(json::parse(bytes));
            } catch (const std::exception&) {
                throw TranslationError::badResponse("unerwartete Antwort");
            }
            // Reported per reply, even one that lacks languages, so one translation can call the
            // handler twice.
            if (reply.costsMikro && *reply.costsMikro >= 1 && exchange.onCost) exchange.onCost(*reply.costsMikro);
            co_return reply;
        }
        if (status == 401 || status == 403) {
            setBlocked();
            throw TranslationError::unavailable("Konto: Zugang abgelehnt (" + std::to_string(status) + ")");
        }
        if (status == 422) {
            // The cut at 200 bytes can split a multi-byte character, so the excerpt is made valid
            // UTF-8 before it enters the message.
            const std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 200));
            throw TranslationError::badResponse("Konto: Eingabe abgelehnt: " + text::toValidUTF8(head));
        }
        if (status == 429) {
            const double wait = retryAfterSeconds(answer->headers.get("Retry-After"));
            // Tested as a double first, because converting a huge or non-finite value to an
            // integer is undefined. A wait of exactly 2 s is still taken, 3 s gives up; zero and
            // negative values repeat at once.
            if (!mayRepeat() || !std::isfinite(wait) || std::chrono::duration<double>(wait) > longestRetryAfter)
                throw TranslationError::unavailable("Konto: zu viele Anfragen");
            ++attempts;
            if (wait > 0) {
                const std::chrono::milliseconds pause(static_cast<std::int64_t>(wait * 1000));
                co_await exchange.sleep(pause);
            }
            continue;
        }
        // 503 is not in this group: it counts as lasting, sets the block and is not repeated.
        if (status == 500 || status == 502 || status == 504) {
            if (!mayRepeat()) throw TranslationError::unavailable("Konto: HTTP " + std::to_string(status));
            ++attempts;
            co_await exchange.sleep(exchange.retryPause);
            continue;
        }
        if (status == 503) {
            setBlocked();
            throw TranslationError::unavailable("Konto: Server-Übersetzung nicht eingerichtet");
        }
        throw TranslationError::badResponse("Konto: HTTP " + std::to_string(status));
    }
}

} // namespace kelvane
