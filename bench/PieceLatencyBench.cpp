/*
 * Times how fast the translator hands on a finished piece, against a small HTTP server on the
 * loopback interface that plays the model's side. The server thread sends an answer whose first
 * language is still open, pauses, stamps the time and sends the chunk that closes it. The consumer
 * coroutine takes the time when its first piece arrives, and the difference is the iteration's
 * result. The two threads share the stamp and the stop flag, both atomic.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "core/translation/ClaudeTranslator.hpp"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace kelvane;
using SteadyClock = std::chrono::steady_clock;

// Frames data as one HTTP chunk: the length in hexadecimal, the data, and a line end that is not
// counted. 26 bytes are announced as "1a".
std::string chunk(std::string_view data)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return std::string(size) + std::string(data) + "\r\n";
}

// Puts text into the JSON as it is, so the caller must escape it already. The callers' backslashes
// do this: what the model appears to write is itself a JSON object with one text per language.
std::string delta(std::string_view text)
{
    return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
           "\"text_delta\",\"text\":\"" +
           std::string(text) + "\"}}\n\n";
}

// From the moment the chunk with the closing quotation mark of the first language is handed
// to the socket until the consumer holds that piece: the translator's own delay, without the
// model's.
void BM_PieceHandedOnAfterItsClosingQuote(benchmark::State& state)
{
    asio::io_context serverContext;
    tcp::acceptor acceptor(serverContext, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    std::atomic<SteadyClock::rep> sentAt{0};
    std::atomic<bool> stop{false};

    std::thread server([&] {
        while (!stop) {
            tcp::socket socket(serverContext);
            acceptor.accept(socket);
            // The connection that arrives after stop is set is only there to wake accept, and
            // carries no request.
            if (stop) break;
            asio::streambuf request;
            asio::read_until(socket, request, "\r\n\r\n");
            std::string head(asio::buffers_begin(request.data()), asio::buffers_end(request.data()));
            // The name, colon and blank are 16 characters, so the number starts at + 16. Without
            // the header the body counts as empty.
            auto at = head.find("Content-Length: ");
            std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
            // read_until may read past the blank line, so part of the body can be here already. If
            // 60 of 300 bytes have come, the read below waits for the other 240 and no more.
            std::size_t have = head.size() - (head.find("\r\n\r\n") + 4);
            if (length > have) asio::read(socket, request, asio::transfer_exactly(length - have));
            asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                                         "Transfer-Encoding: chunked\r\n\r\n") +
                                             chunk(delta("{\\\"en\\\":\\\"The Lord bless you"))));
            // Gives the first chunk time to arrive by itself, so the closing quote is not read
            // together with it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::string closing = chunk(delta(" and keep you.\\\",\\\"fr\\\":\\\"Que"));
            // Stamped before the write, so the way through the socket is part of the delay.
            sentAt = SteadyClock::now().time_since_epoch().count();
            asio::write(socket, asio::buffer(closing));
            // The rest of the object and the stop event, then the empty chunk that ends the body.
            asio::write(socket, asio::buffer(chunk(delta(" Dieu\\\"}") + "data: {\"type\":\"message_stop\"}\n\n") +
                                             "0\r\n\r\n"));
            boost::system::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
        }
    });

    asio::io_context ctx;
    auto translator = std::make_shared<ClaudeTranslator>(
        ctx.get_executor(), "claude-haiku-5-5", "http://127.0.0.1:" + std::to_string(port),
        [] { return std::optional<std::string>("sk-bench"); }, HTTPClient{});
    TranslationRequest request(1, "Der Herr segne dich.", SourceLanguage::de(), {"en", "fr"});
    for (auto _ : state) {
        SteadyClock::time_point gotAt;
        asio::co_spawn(
            ctx,
            [&]() -> asio::awaitable<void> {
                auto stream = translator->translate(request);
                if (co_await stream.next()) gotAt = SteadyClock::now();
                // Reads the stream to its end, so that the context runs out of work and run_for
                // returns before its limit.
                while (co_await stream.next()) {}
            },
            asio::detached);
        // The translator's stream ends when the answer does; an answer that never ends
        // ends the benchmark, after the server thread below is stopped.
        ctx.run_for(std::chrono::seconds(60));
        // A context that has finished its work counts as stopped; one that merely reached the time
        // limit does not.
        if (!ctx.stopped()) {
            state.SkipWithError("the translator's answer did not end within 60 s");
            break;
        }
        // Needed before the next iteration, as a stopped context would return from run_for without
        // running anything.
        ctx.restart();
        const SteadyClock::time_point sent{SteadyClock::duration(sentAt.load())};
        state.SetIterationTime(std::chrono::duration<double>(gotAt - sent).count());
    }
    // The flag has to be set before the connection is made: the server is blocked in accept, and
    // on waking it must find the flag or it would wait for a request and the join would not
    // return.
    stop = true;
    tcp::socket wake(serverContext);
    wake.connect(acceptor.local_endpoint());
    server.join();
}
BENCHMARK(BM_PieceHandedOnAfterItsClosingQuote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
