#include "platform/ndi/NDIInput.hpp"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "core/util/JSON.hpp"
#include "fakes/ChunkCollector.hpp"
#include "fakes/ManualClock.hpp"
#include "platform/ndi/NDIDiscovery.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::ChunkCollector;
using test::LogRecorder;

const std::string goodLibrary = std::string(KELVANE_FAKE_NDI_DIR) + "/good/libndi.so.6";
const std::string badLibrary = std::string(KELVANE_FAKE_NDI_DIR) + "/nocapture/libndi.so.6";

// The test's handle on the fake runtime: what the network announces and sends.
struct FakeNDI {
    void (*setSources)(const char* const*, const char* const*, int);
    void (*send)(const char*, int, int, int, int, std::uint32_t, const float*, int);
    int (*queued)(const char*);
    bool (*waitLive)(int, int, int);
    int (*receiversCreated)();
    const char* (*lastReceiver)(int*, const char**);
    void (*reset)();

    static FakeNDI& get()
    {
        static FakeNDI fake = [] {
            // The loader opened it already; this only finds the same handle.
            void* handle = ::dlopen(goodLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
            FakeNDI f{};
            f.setSources = reinterpret_cast<decltype(f.setSources)>(::dlsym(handle, "fake_ndi_set_sources"));
            f.send = reinterpret_cast<decltype(f.send)>(::dlsym(handle, "fake_ndi_send"));
            f.queued = reinterpret_cast<decltype(f.queued)>(::dlsym(handle, "fake_ndi_queued"));
            f.waitLive = reinterpret_cast<decltype(f.waitLive)>(::dlsym(handle, "fake_ndi_wait_live"));
            f.receiversCreated =
                reinterpret_cast<decltype(f.receiversCreated)>(::dlsym(handle, "fake_ndi_receivers_created"));
            f.lastReceiver = reinterpret_cast<decltype(f.lastReceiver)>(::dlsym(handle, "fake_ndi_last_receiver"));
            f.reset = reinterpret_cast<decltype(f.reset)>(::dlsym(handle, "fake_ndi_reset"));
            return f;
        }();
        return fake;
    }

    void announce(std::vector<std::pair<std::string, std::string>> sources)
    {
        std::vector<const char*> names, urls;
        for (auto& [n, u] : sources) {
            names.push_back(n.c_str());
            urls.push_back(u.c_str());
        }
        setSources(names.data(), urls.data(), static_cast<int>(names.size()));
    }

    // One planar float frame: `samples` per channel, a tone on channel `toneChannel`.
    void sendTone(const std::string& source, int rate, int channels, int samples, int toneChannel, int stride = -1,
                  std::uint32_t fourCC = ndi::fourCCPlanarFloat)
    {
        if (stride < 0) stride = samples * 4;
        std::vector<float> data(static_cast<std::size_t>(stride / 4 * (channels - 1) + samples), 0.0f);
        for (int i = 0; i < samples; ++i)
            data[static_cast<std::size_t>(toneChannel * stride / 4 + i)] =
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * (phase_++) / rate));
        send(source.c_str(), rate, channels, samples, stride, fourCC, data.data(), static_cast<int>(data.size()));
    }

    long phase_ = 0;
};

const NDIRuntime& fakeRuntime()
{
    static const NDIRuntime runtime = NDIRuntime::load({goodLibrary});
    return runtime;
}

class NDITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fakeRuntime().api) << fakeRuntime().error.value_or("");
        FakeNDI::get().reset();
    }

    // An input may end on its own queue's thread, which nobody joins; its receiving thread must
    // still be gone before the next test, or before the library's statics go at exit.
    void TearDown() override
    {
        if (fakeRuntime().api) {
            EXPECT_TRUE(FakeNDI::get().waitLive(0, 0, 5000)) << "a receiving thread outlived its test";
        }
    }

    NDIInputPtr make(std::string source, int channel, const NDIRuntime* runtime = &fakeRuntime())
    {
        NDIInputOptions options;
        options.runtime = runtime;
        options.clock = clock_;
        options.manualTicks = true;
        return NDIInput::create(std::move(source), channel, log_.callable(), options);
    }

    void ticks(NDIInput& input, ChunkCollector& collector, int n)
    {
        auto before = collector.count();
        for (int i = 0; i < n; ++i) input.tick();
        ASSERT_TRUE(collector.waitFor(before + static_cast<std::size_t>(n)));
    }

    FakeNDI& fake_ = FakeNDI::get();
    std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>(50.0);
    LogRecorder log_;
};

void expectAxis(const std::vector<AudioChunk>& chunks)
{
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        ASSERT_EQ(chunks[k].samples.size(), 1600u) << k;
        EXPECT_EQ(chunks[k].sampleRate, 16000.0);
        EXPECT_DOUBLE_EQ(chunks[k].time, static_cast<double>(k) * 0.1) << k;
    }
}

TEST_F(NDITest, LoaderTakesTheFirstUsableCandidateAndReportsEveryFailure)
{
    test::TempDir dir;
    auto garbage = (dir.path() / "libndi.so.6").string();
    test::writeText(garbage, "keine Bibliothek");

    auto none = NDIRuntime::load({(dir.path() / "fehlt" / "libndi.so.6").string()});
    EXPECT_FALSE(none.api);
    EXPECT_EQ(none.error, NDIRuntime::notFoundMessage);

    auto good = NDIRuntime::load({badLibrary, goodLibrary});
    EXPECT_TRUE(good.api);
    EXPECT_FALSE(good.error);
    EXPECT_EQ(good.libraryPath, goodLibrary);

    auto bad = NDIRuntime::load({garbage, badLibrary});
    EXPECT_FALSE(bad.api);
    ASSERT_TRUE(bad.error);
    auto newline = bad.error->find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(bad.error->substr(0, garbage.size() + 2), garbage + ": ");
    EXPECT_EQ(bad.error->substr(newline + 1), badLibrary + ": Symbole fehlen (keine NDI-6-Bibliothek?)");
}

TEST_F(NDITest, CandidatesHonourTheRuntimeFolderVariable)
{
    ::setenv("NDI_RUNTIME_DIR_V6", "", 1);
    auto without = NDIRuntime::candidates();
    ::setenv("NDI_RUNTIME_DIR_V6", "/opt/ndi-test", 1);
    auto with = NDIRuntime::candidates();
    ::unsetenv("NDI_RUNTIME_DIR_V6");
    EXPECT_EQ(with.size(), without.size() + 1);
    ASSERT_GE(with.size(), 2u);
    EXPECT_NE(with[0].find("lib/kelvane-live/libndi.so.6"), std::string::npos);
    EXPECT_EQ(with[1], "/opt/ndi-test/libndi.so.6");
}

TEST_F(NDITest, DiscoverySortsNamesNaturallyAndDropsEmptyOnes)
{
    fake_.announce({{"Kamera 10", "10.0.0.7:5961"}, {"kamera 9", ""}, {"", "10.0.0.8:5961"}, {"Beamer", "<null>"}});
    std::vector<NDISourceInfo> expected{
        {"Beamer", std::nullopt}, {"kamera 9", std::nullopt}, {"Kamera 10", "10.0.0.7:5961"}};
    EXPECT_EQ(NDIDiscovery::discover(*fakeRuntime().api, 0.05), expected);

    boost::asio::io_context context;
    auto found =
        boost::asio::co_spawn(context, NDIDiscovery::discoverSources(0.1, fakeRuntime()), boost::asio::use_future);
    context.run();
    EXPECT_EQ(found.get(), expected);

    EXPECT_EQ(json::dump(json::encode(expected[1])), R"({"name":"kamera 9"})");
    EXPECT_EQ(json::decode<NDISourceInfo>(json::parse(R"({"name":"a","url":"b"})")), (NDISourceInfo{"a", "b"}));
    EXPECT_THROW(json::decode<NDISourceInfo>(json::parse(R"({"url":"b"})")), DecodeError);

    NDIRuntime unavailable;
    auto empty =
        boost::asio::co_spawn(context, NDIDiscovery::discoverSources(5.0, unavailable), boost::asio::use_future);
    context.restart();
    context.run();
    EXPECT_TRUE(empty.get().empty());
}

TEST_F(NDITest, WithoutSourceOrLibraryTheInputIsSilentWithOneMessage)
{
    NDIRuntime unavailable;
    unavailable.error = "kein NDI";
    struct Case {
        std::string source;
        const NDIRuntime* runtime;
        std::string message;
    } cases[] = {
        {"", &fakeRuntime(), "Keine NDI-Quelle gewählt: NDI-Eingang liefert Stille."},
        {"Mischer", &unavailable, "NDI-Bibliothek nicht gefunden: NDI-Eingang liefert Stille. kein NDI"},
    };
    int receiversBefore = fake_.receiversCreated();
    for (const auto& c : cases) {
        LogRecorder log;
        NDIInputOptions options{c.runtime, clock_, true};
        auto input = NDIInput::create(c.source, 0, log.callable(), options);
        ChunkCollector collector(input->start());
        ticks(*input, collector, 40);
        expectAxis(collector.chunks());
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.message});
        EXPECT_EQ(fake_.receiversCreated(), receiversBefore);
    }
}

TEST_F(NDITest, MissingSourceIsReportedAfterThreeSecondsAndFoundAtAReconnect)
{
    auto input = make("Mischer (Programm)", 0);
    EXPECT_EQ(input->name(), "NDI: Mischer (Programm) · Kanal 1");
    ChunkCollector collector(input->start());
    ASSERT_TRUE(log_.waitFor("NDI-Eingang startet: suche „Mischer (Programm)“ …"));
    // A late capture thread would make its first receiver after the announcement below and
    // connect by name, so the reconnect under test would never happen.
    ASSERT_TRUE(fake_.waitLive(1, 1, 5000));
    ticks(*input, collector, 29);
    EXPECT_EQ(log_.lines().size(), 1u);
    ticks(*input, collector, 1);
    ASSERT_TRUE(log_.waitFor("nicht gefunden"));
    EXPECT_EQ(log_.lines().back(),
              "NDI-Quelle „Mischer (Programm)“ nicht gefunden: Stille läuft weiter, suche alle 2 s.");

    fake_.announce({{"Mischer (Programm)", "10.0.0.9:5961"}});
    ticks(*input, collector, 10); // the 40th tick asks for a reconnect
    ASSERT_TRUE(log_.waitFor("NDI-Quelle „Mischer (Programm)“ im Netz gefunden, verbinde …"));
    for (int i = 0; i < 3; ++i) fake_.sendTone("Mischer (Programm)", 48000, 2, 4800, 0);
    ASSERT_TRUE(collector.waitFor(40 + 2));
    ASSERT_TRUE(log_.waitFor("NDI-Quelle liefert Audio: „Mischer (Programm)“, 48000 Hz, 2 Kanäle."));
    // Audio flows only through the receiver made again with the source's address.
    int bandwidth = 0;
    const char* receiverName = nullptr;
    std::string url = fake_.lastReceiver(&bandwidth, &receiverName);
    EXPECT_EQ(url, "10.0.0.9:5961");
    EXPECT_EQ(bandwidth, 10);
    EXPECT_EQ(std::string(receiverName), Edition::name());

    EXPECT_EQ(log_.count("nicht gefunden"), 1u);

    // Gone from the network: the next reconnect request reports it.
    fake_.announce({});
    clock_->advance(10);
    ticks(*input, collector, 20);
    ASSERT_TRUE(log_.waitFor("NDI-Quelle „Mischer (Programm)“ ist nicht mehr im Netz, suche weiter."));
    input->stop();
    ASSERT_TRUE(collector.waitFinished());
    expectAxis(collector.chunks());
}

TEST_F(NDITest, AudioArrivesAsChunksAndALossIsFilledWithSilenceAfterThreeSeconds)
{
    fake_.announce({{"Beamer", "10.0.0.5:5961"}});
    auto input = make("Beamer", 3);
    ChunkCollector collector(input->start());
    ASSERT_TRUE(fake_.waitLive(1, 1, 5000));
    // Unusable frames are passed over: another layout, and a stride too small for planar data.
    fake_.sendTone("Beamer", 48000, 2, 4800, 0, -1, ndi::fourCC('F', 'L', 'T', 'P'));
    fake_.sendTone("Beamer", 48000, 2, 4800, 0, 4800 * 2);
    for (int i = 0; i < 10; ++i) fake_.sendTone("Beamer", 48000, 2, 4800, 0);
    ASSERT_TRUE(collector.waitFor(9)) << log_.joined(); // 1 s less what the filter holds
    ASSERT_TRUE(log_.waitFor("NDI-Quelle liefert Audio: „Beamer“, 48000 Hz, 2 Kanäle."));
    EXPECT_EQ(log_.count("Kanal 4 gibt es auf dieser NDI-Quelle nicht (2 Kanäle), nehme Kanal 1."), 1u);
    auto received = collector.count();
    EXPECT_LE(received, 10u);
    EXPECT_GT(collector.chunks()[5].peak(), 0.4);

    // A connected source that pauses gets no silence for the first 3 s.
    clock_->advance(2.9);
    input->tick();
    input->tick();
    input->drainQueue();
    clock_->advance(0.2);
    ticks(*input, collector, 5);
    ASSERT_TRUE(log_.waitFor("NDI-Quelle „Beamer“ liefert seit 3 s nichts mehr: Stille läuft weiter, suche erneut."));
    EXPECT_EQ(collector.count(), received + 5);

    for (int i = 0; i < 10; ++i) fake_.sendTone("Beamer", 32000, 2, 3200, 0);
    ASSERT_TRUE(collector.waitFor(received + 5 + 9));
    ASSERT_TRUE(log_.waitFor("32000 Hz"));
    EXPECT_EQ(log_.count("Kanal 4 gibt es"), 1u);
    input->stop();
    ASSERT_TRUE(collector.waitFinished());
    expectAxis(collector.chunks());
}

TEST_F(NDITest, DroppingTheInputWithoutStopEndsItsThread)
{
    fake_.announce({{"Mischer", ""}});
    auto input = make("Mischer", 0);
    ChunkCollector collector(input->start());
    ASSERT_TRUE(fake_.waitLive(1, 1, 5000));
    input.reset();
    EXPECT_TRUE(fake_.waitLive(0, 0, 5000));
    EXPECT_TRUE(collector.waitFinished());
}

TEST_F(NDITest, StopEndsTheThreadAndARestartBeginsANewAxis)
{
    fake_.announce({{"Mischer", ""}});
    auto input = make("Mischer", 0);
    ChunkCollector first(input->start());
    ASSERT_TRUE(fake_.waitLive(1, 1, 5000));
    input->stop();
    EXPECT_TRUE(first.waitFinished());
    EXPECT_TRUE(fake_.waitLive(0, 0, 5000));

    fake_.announce({});
    ChunkCollector second(input->start());
    ticks(*input, second, 3);
    EXPECT_EQ(second.chunks()[0].time, 0.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
