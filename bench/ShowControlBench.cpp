// Show control: the OSC decoder as the listener decodes each datagram, the RossTalk round trip against a target that
// does nothing, the OSC status after a pause, and one Vuvezivir pass over 20 buttons.

#include <chrono>
#include <future>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "BenchSupport.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/control/OSC.hpp"
#include "server/control/RossTalkServer.hpp"
#include "server/control/SessionControlTarget.hpp"
#include "server/control/ShowControlAdapters.hpp"
#include "server/control/VuvezivirPush.hpp"

namespace {

namespace asio = boost::asio;
using namespace kelvane;

// An io_context on a thread of its own, for the servers under measurement.
struct ShowControlRunner {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread{[this] { io.run(); }};
    ~ShowControlRunner()
    {
        work.reset();
        io.stop();
        thread.join();
    }
    // An operation that does not end in time ends its benchmark (KELVANE_BENCHMARK), and the
    // destructor stops the thread it still holds.
    template <class T> T wait(asio::awaitable<T> task)
    {
        auto result = asio::co_spawn(io, std::move(task), asio::use_future);
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            throw bench::Stuck("the end of a show-control operation not reached within 60 s");
        return result.get();
    }
};

void OSCParse1KB(benchmark::State& state)
{
    const std::string packet = OSC::encode({"/kelvanelive/hints", {ControlArgument::string(std::string(990, 'a'))}});
    for (auto _ : state) benchmark::DoNotOptimize(OSC::decode(packet));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
    state.counters["bytes"] = static_cast<double>(packet.size());
}
BENCHMARK(OSCParse1KB);

// The worst case: many small messages.
std::vector<OSCMessage> oscBenchSmallMessages()
{
    std::vector<OSCMessage> messages;
    std::size_t size = 16;
    while (size < 65000) {
        messages.push_back({"/kelvanelive/language/en", {ControlArgument::integer(1), ControlArgument::string("on")}});
        size += 4 + OSC::encode(messages.back()).size();
    }
    return messages;
}

void OSCParseBundle64KB(benchmark::State& state)
{
    const auto messages = oscBenchSmallMessages();
    const std::string packet = OSC::encodeBundle(messages);
    for (auto _ : state) benchmark::DoNotOptimize(OSC::decode(packet));
    state.counters["bytes"] = static_cast<double>(packet.size());
    state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(OSCParseBundle64KB);

// The same bundle as a list of messages of their own (two allocations each), as the tests
// and the fuzz target read it; the listener makes each message whole only as its handler
// takes it.
void OSCParseBundle64KBAsMessages(benchmark::State& state)
{
    const auto messages = oscBenchSmallMessages();
    const std::string packet = OSC::encodeBundle(messages);
    for (auto _ : state) benchmark::DoNotOptimize(OSC::parse(packet));
    state.counters["bytes"] = static_cast<double>(packet.size());
    state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(OSCParseBundle64KBAsMessages);

// The same 64 KB as 1 KB messages: fewer, larger elements.
void OSCParseBundle64KBOfLargeMessages(benchmark::State& state)
{
    std::vector<OSCMessage> messages;
    std::size_t size = 16;
    while (size < 64000) {
        messages.push_back({"/kelvanelive/hints", {ControlArgument::string(std::string(990, 'a'))}});
        size += 4 + OSC::encode(messages.back()).size();
    }
    const std::string packet = OSC::encodeBundle(messages);
    for (auto _ : state) benchmark::DoNotOptimize(OSC::decode(packet));
    state.counters["bytes"] = static_cast<double>(packet.size());
    state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(OSCParseBundle64KBOfLargeMessages);

// One line out and its reply back on one connection; the handler does nothing.
void RossTalkRoundTrip(benchmark::State& state)
{
    ShowControlRunner runner;
    auto server = RossTalkServer::create(runner.io.get_executor(), 0, nullptr,
                                         [](std::string) -> asio::awaitable<std::string> { co_return "OK"; });
    const int port = runner.wait(server->start());
    asio::io_context client;
    asio::ip::tcp::socket socket(client);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::string reply;
    const std::string line = "scene 3\r\n";
    for (auto _ : state) {
        asio::write(socket, asio::buffer(line));
        const std::size_t n = asio::read_until(socket, asio::dynamic_buffer(reply), "\r\n");
        reply.erase(0, n);
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    socket.close();
    runner.wait(server->stop());
}
KELVANE_BENCHMARK(RossTalkRoundTrip)->UseRealTime();

// From the pause to the OSC bundle with /kelvanelive/live 0 at the status receiver.
void StatusAfterPause(benchmark::State& state)
{
    ShowControlRunner runner;
    auto session = std::make_shared<FakeLiveSessionController>();
    SessionInfo live;
    live.live = true;
    session->setStatus(live);
    auto adapters = ShowControlAdapters::create(
        runner.io.get_executor(), std::make_shared<SessionControlTarget>(ControllerRoles::of(session)), nullptr,
        [](LogLevel, std::string) {}, ShowControlAdapters::Options{});
    asio::io_context receiverContext;
    asio::ip::udp::socket receiver(receiverContext, {asio::ip::make_address("127.0.0.1"), 0});
    ControlSettings settings;
    settings.oscEnabled = true;
    settings.oscPort = 0;
    settings.oscStatusHost = "127.0.0.1";
    settings.oscStatusPort = receiver.local_endpoint().port();
    runner.wait(adapters->apply(settings));
    runner.wait(adapters->observe(session));
    std::string buffer(65536, '\0');
    // Bounded: a status that never comes ends the benchmark with the reason, not the suite.
    const auto receiveStatus = [&] {
        bool received = false;
        receiver.async_receive(asio::buffer(buffer), [&](boost::system::error_code, std::size_t) { received = true; });
        receiverContext.restart();
        receiverContext.run_for(std::chrono::seconds(10));
        if (received) return;
        receiver.cancel();
        receiverContext.restart();
        receiverContext.run();
        throw bench::Stuck("the OSC status after the pause not received within 10 s");
    };
    receiveStatus();
    bool paused = false;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (paused)
            runner.wait(session->resume());
        else
            runner.wait(session->pause());
        paused = !paused;
        receiveStatus();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    runner.wait(adapters->stop());
}
KELVANE_BENCHMARK(StatusAfterPause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A forced pass over 20 buttons against the fake Vuvezivir on this machine.
void VuvezivirPass20(benchmark::State& state)
{
    test::FakeHTTPServer fake;
    fake.setHandler([](const test::RecordedRequest&) { return test::FakeResponse{.status = 200}; });
    ShowControlRunner runner;
    std::vector<VuvezivirButton> buttons;
    for (int i = 0; i < 20; ++i) buttons.push_back({i % 2 ? "live" : "listeners", i / 8, i % 8});
    auto push =
        VuvezivirPush::create(runner.io.get_executor(), fake.url(), 1, buttons, nullptr, VuvezivirPush::Timing{});
    SessionInfo status;
    for (auto _ : state) benchmark::DoNotOptimize(runner.wait(push->pushAll(status)));
}
KELVANE_BENCHMARK(VuvezivirPass20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
