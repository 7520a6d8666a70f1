#include "server/VisitorFanout.hpp"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "server/http/SocketFrameSink.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Keeps the payloads it is handed, as a phone would read them, and how many writes they came in.
class RecordingSink final : public FrameSink {
public:
    void send(const SharedFrame& frame) override { sendFrames(&frame, 1); }
    void sendFrames(const SharedFrame* frames, std::size_t count) override
    {
        std::lock_guard lock(mutex_);
        ++writes_;
        // Short frames only here: a two-byte header.
        for (std::size_t i = 0; i < count; ++i) got_.push_back(frames[i]->substr(2));
    }
    void checkAlive() override
    {
        std::lock_guard lock(mutex_);
        ++checks_;
    }
    void cutOff() override {}

    std::vector<std::string> got() const
    {
        std::lock_guard lock(mutex_);
        return got_;
    }
    std::size_t writes() const
    {
        std::lock_guard lock(mutex_);
        return writes_;
    }

    std::size_t checks() const
    {
        std::lock_guard lock(mutex_);
        return checks_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> got_;
    std::size_t writes_ = 0;
    std::size_t checks_ = 0;
};

class FixedClock final : public Clock {
public:
    double now() const override { return 1000.0; }
};

// Runs a loop on a thread of its own until it goes out of scope, also when a test ends early.
class LoopThread {
public:
    explicit LoopThread(asio::io_context& io) : io_(io), guard_(asio::make_work_guard(io)), thread_([&io] { io.run(); })
    {
    }
    ~LoopThread()
    {
        guard_.reset();
        io_.stop();
        thread_.join();
    }

private:
    asio::io_context& io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

std::shared_ptr<VisitorFanout> makeFanout(asio::io_context& io)
{
    return std::make_shared<VisitorFanout>(io.get_executor(), nullptr, std::make_shared<FixedClock>(),
                                           std::chrono::milliseconds(60'000));
}

void introduce(VisitorFanout& fanout, const VisitorFanout::PhonePtr& phone, const std::string& language)
{
    VisitorState state;
    state.language = language;
    VisitorFanout::Intro::ForLanguage intro{makeTextFrame("hello"), makeTextFrame("backlog"), {}};
    fanout.introduce(phone, std::move(state), intro);
}

SharedServerEvent translation(std::int64_t seq, const std::string& language, std::string text)
{
    return std::make_shared<const ServerEvent>(ServerEvent{PipelineEvent::Translation{seq, language, std::move(text)}});
}

std::int64_t seqOf(const std::string& payload)
{
    const JSON message = JSON::parse(payload, nullptr, false);
    return message.is_object() && message.contains("seq") ? message["seq"].get<std::int64_t>() : -1;
}

// Many readers of one language and a few of another: each phone gets each of its events once
// and in order, no other.
TEST(VisitorFanout, ManyReadersOfALanguageGetEveryEventOnceInOrder)
{
    asio::io_context io;
    auto fanout = makeFanout(io);
    const std::size_t many = 515;
    struct Reader {
        std::string language;
        std::shared_ptr<RecordingSink> sink;
    };
    std::vector<Reader> readers;
    for (std::size_t i = 0; i < many + 5; ++i)
        readers.push_back({i < many ? "en" : "fr", std::make_shared<RecordingSink>()});
    // Held, as a connection holds its phone, until it leaves.
    std::vector<VisitorFanout::PhonePtr> phones;
    for (const auto& r : readers) {
        auto phone = fanout->join(r.language, r.sink);
        phones.push_back(phone);
        introduce(*fanout, phone, r.language);
    }
    for (int seq = 1; seq <= 3; ++seq)
        for (const char* language : {"en", "fr"})
            fanout->take(translation(seq, language, std::string(language) + std::to_string(seq)));
    io.run();
    for (const auto& r : readers) {
        const auto got = r.sink->got();
        ASSERT_EQ(got.size(), 5u) << r.language;
        EXPECT_EQ(got[0], "hello");
        EXPECT_EQ(got[1], "backlog");
        for (int seq = 1; seq <= 3; ++seq) {
            const std::string text = r.language + std::to_string(seq);
            EXPECT_NE(got[1 + seq].find("\"text\":\"" + text + "\""), std::string::npos) << got[1 + seq];
        }
    }
    for (const auto& phone : phones) fanout->leave(phone);
    EXPECT_EQ(fanout->phoneCount(), 0u);
}

// Two network loops with a hundred phones each: an event is one post to each loop, however many
// phones it has, and each loop writes only its own phones. Events that wait for a busy loop go
// out together, a phone's frames in one write, and they all share one frame buffer.
TEST(VisitorFanout, EachLoopGetsOnePostAndWritesItsOwnPhones)
{
    asio::io_context runtime;
    asio::io_context first;
    asio::io_context second;
    auto fanout = makeFanout(runtime);
    std::vector<std::shared_ptr<RecordingSink>> sinks[2];
    std::vector<VisitorFanout::PhonePtr> phones;
    asio::io_context* loops[2] = {&first, &second};
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 100; ++i) {
            auto sink = std::make_shared<RecordingSink>();
            auto phone = fanout->join("en", sink, loops[l]->get_executor());
            introduce(*fanout, phone, "en");
            sinks[l].push_back(sink);
            phones.push_back(phone);
        }
    EXPECT_EQ(fanout->loopCount(), 2u);

    fanout->take(translation(1, "en", "one"));
    // Nothing is written on the caller's thread.
    EXPECT_EQ(sinks[0][0]->got().size(), 2u);
    EXPECT_EQ(first.run(), 1u);
    for (const auto& sink : sinks[0]) ASSERT_EQ(sink->got().size(), 3u);
    for (const auto& sink : sinks[1]) ASSERT_EQ(sink->got().size(), 2u);
    EXPECT_EQ(second.run(), 1u);
    for (const auto& sink : sinks[1]) ASSERT_EQ(sink->got().size(), 3u);

    // Three events while the loops are busy elsewhere: one post each, one write per phone.
    for (int seq = 2; seq <= 4; ++seq) fanout->take(translation(seq, "en", "more"));
    first.restart();
    second.restart();
    EXPECT_EQ(first.run(), 1u);
    EXPECT_EQ(second.run(), 1u);
    for (const auto& group : sinks)
        for (const auto& sink : group) {
            const auto got = sink->got();
            ASSERT_EQ(got.size(), 6u);
            // hello and backlog, the first event, then the three together.
            EXPECT_EQ(sink->writes(), 3u);
            for (int seq = 1; seq <= 4; ++seq) EXPECT_EQ(seqOf(got[1 + seq]), seq);
        }
    for (const auto& phone : phones) fanout->leave(phone);
    EXPECT_EQ(fanout->phoneCount(), 0u);
}

// A phone's ping, due at its tick of the interval, rides on the next write a walk makes to it;
// one that no walk writes to gets it alone at the following tick, and one still waiting for
// its introduction only the check.
TEST(VisitorFanout, APingRidesOnThePhonesNextWrite)
{
    asio::io_context io;
    auto fanout = makeFanout(io);
    auto busy = std::make_shared<RecordingSink>();
    auto idle = std::make_shared<RecordingSink>();
    auto waiting = std::make_shared<RecordingSink>();
    const std::vector<VisitorFanout::PhonePtr> phones = {fanout->join("en", busy), fanout->join("fr", idle),
                                                         fanout->join("en", waiting)};
    introduce(*fanout, phones[0], "en");
    introduce(*fanout, phones[1], "fr");
    auto run = [&] {
        io.run();
        io.restart();
    };
    auto isPing = [](const std::string& payload) { return JSON::parse(payload, nullptr, false)["type"] == "ping"; };

    // The last tick of the first interval makes every phone's ping due; nothing is written yet.
    for (int tick = 0; tick < 15; ++tick) fanout->pingTick();
    run();
    EXPECT_EQ(busy->writes(), 1u);
    EXPECT_EQ(idle->writes(), 1u);

    fanout->take(translation(1, "en", "one"));
    run();
    auto got = busy->got();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(seqOf(got[2]), 1);
    EXPECT_TRUE(isPing(got[3])) << got[3];
    EXPECT_EQ(busy->writes(), 2u);
    EXPECT_EQ(busy->checks(), 1u);
    EXPECT_EQ(idle->writes(), 1u);

    fanout->pingTick();
    fanout->take(translation(2, "en", "two"));
    run();
    got = idle->got();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(isPing(got[2])) << got[2];
    EXPECT_EQ(idle->checks(), 1u);
    // Pinged once in the interval: the next event goes alone.
    EXPECT_EQ(busy->got().size(), 5u);
    EXPECT_EQ(busy->writes(), 3u);
    EXPECT_EQ(busy->checks(), 1u);
    EXPECT_TRUE(waiting->got().empty());
    EXPECT_EQ(waiting->checks(), 1u);
    for (const auto& phone : phones) fanout->leave(phone);
}

// Loops on threads of their own while events of two languages and events for everyone are
// handed out from another thread: every phone gets exactly its events, in the order handed out.
TEST(VisitorFanout, MessagesKeepTheirOrderPerPhone)
{
    asio::io_context runtime;
    asio::io_context loopA;
    asio::io_context loopB;
    LoopThread threadA(loopA);
    LoopThread threadB(loopB);
    auto fanout = makeFanout(runtime);
    struct Reader {
        std::string language;
        std::shared_ptr<RecordingSink> sink;
        VisitorFanout::PhonePtr phone;
    };
    std::vector<Reader> readers;
    for (int i = 0; i < 40; ++i) {
        Reader r{i % 2 ? "fr" : "en", std::make_shared<RecordingSink>(), nullptr};
        r.phone = fanout->join(r.language, r.sink, (i % 4 < 2 ? loopA : loopB).get_executor());
        introduce(*fanout, r.phone, r.language);
        readers.push_back(std::move(r));
    }
    // Every fifth event is a scene change, which reaches everyone. Five rounds of 400, each
    // handed out at once (fewer than a loop holds while it is busy) while the loops write.
    std::vector<std::pair<std::string, std::string>> expected; // language ("" for all), payload part
    std::size_t forEn = 0;
    std::size_t forFr = 0;
    for (int round = 0; round < 5; ++round) {
        for (int seq = round * 400 + 1; seq <= (round + 1) * 400; ++seq) {
            if (seq % 5 == 0) {
                fanout->take(std::make_shared<const ServerEvent>(
                    ServerEvent{PipelineEvent::Scene{seq % 10 == 0 ? Scene::song : Scene::sermon}}));
                expected.emplace_back("", seq % 10 == 0 ? "\"lied\"" : "\"predigt\"");
            } else {
                const std::string language = seq % 3 ? "en" : "fr";
                fanout->take(translation(seq, language, "s" + std::to_string(seq)));
                expected.emplace_back(language, "\"s" + std::to_string(seq) + "\"");
            }
            forEn += expected.back().first != "fr";
            forFr += expected.back().first != "en";
        }
        for (const auto& r : readers) {
            const std::size_t want = 2 + (r.language == "en" ? forEn : forFr);
            ASSERT_TRUE(test::eventually([&] { return r.sink->got().size() >= want; }, 10'000ms))
                << r.sink->got().size() << " of " << want;
        }
    }
    for (const auto& r : readers) {
        const std::size_t want = 2 + (r.language == "en" ? forEn : forFr);
        const auto got = r.sink->got();
        ASSERT_EQ(got.size(), want);
        std::size_t at = 2;
        for (const auto& [language, part] : expected) {
            if (!language.empty() && language != r.language) continue;
            EXPECT_NE(got[at].find(part), std::string::npos) << at << ": " << got[at] << " wanted " << part;
            ++at;
        }
    }
    for (const auto& r : readers) fanout->leave(r.phone);
}

// A phone over a real socket, the frames of one language read back by a small client.
class LoopbackPhone {
public:
    LoopbackPhone(asio::io_context& loop, asio::ip::tcp::acceptor& acceptor)
        : socket_(std::make_shared<asio::ip::tcp::socket>(loop)), client_(loop)
    {
        client_.connect(acceptor.local_endpoint());
        acceptor.accept(*socket_);
        sink_ = std::make_shared<SocketFrameSink>(*socket_, socket_, std::chrono::milliseconds(60'000));
    }
    ~LoopbackPhone() { sink_->detach(); }

    const std::shared_ptr<SocketFrameSink>& sink() const { return sink_; }
    asio::ip::tcp::socket& client() { return client_; }

    // The sentence numbers of every frame read until nothing came for `quiet`.
    std::vector<std::int64_t> readSeqs(std::chrono::milliseconds quiet)
    {
        const int fd = client_.native_handle();
        timeval timeout{static_cast<time_t>(quiet.count() / 1000),
                        static_cast<suseconds_t>(quiet.count() % 1000 * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char chunk[65536];
        while (true) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // A socket with a receive time-out answers any interruption with EINTR.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            parse();
        }
        return std::move(seqs_);
    }

private:
    void parse()
    {
        std::size_t at = 0;
        while (buffer_.size() - at >= 2) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data() + at);
            std::size_t length = b[1] & 0x7F;
            std::size_t head = 2;
            if (length == 126) {
                if (buffer_.size() - at < 4) break;
                length = (std::size_t{b[2]} << 8) | b[3];
                head = 4;
            }
            if (buffer_.size() - at < head + length) break;
            seqs_.push_back(seqOf(buffer_.substr(at + head, length)));
            at += head + length;
        }
        buffer_.erase(0, at);
    }

    std::shared_ptr<asio::ip::tcp::socket> socket_;
    asio::ip::tcp::socket client_;
    std::shared_ptr<SocketFrameSink> sink_;
    std::string buffer_;
    std::vector<std::int64_t> seqs_;
};

// A phone that reads nothing while 3000 large events go out loses only its oldest: it gets
// what its socket took at first, then, without another gap, the newest events up to the last.
// The phone beside it, which reads, gets all of them in order.
TEST(VisitorFanout, SlowReaderLosesOnlyItsOldest)
{
    asio::io_context runtime;
    asio::io_context loop;
    asio::ip::tcp::acceptor acceptor(loop, {asio::ip::make_address("127.0.0.1"), 0});
    auto fanout = makeFanout(runtime);
    LoopbackPhone slow(loop, acceptor);
    LoopbackPhone fast(loop, acceptor);
    auto slowPhone = fanout->join("en", slow.sink(), loop.get_executor());
    auto fastPhone = fanout->join("en", fast.sink(), loop.get_executor());
    introduce(*fanout, slowPhone, "en");
    introduce(*fanout, fastPhone, "en");
    LoopThread thread(loop);

    std::vector<std::int64_t> fastSeqs;
    std::thread reader([&] { fastSeqs = fast.readSeqs(1500ms); });
    const std::string text(2000, 'w');
    const int events = 3000;
    for (int seq = 1; seq <= events; ++seq) fanout->take(translation(seq, "en", text));
    reader.join();
    ASSERT_EQ(fastSeqs.size(), 2u + events);
    for (int i = 0; i < events; ++i) ASSERT_EQ(fastSeqs[2 + i], i + 1);

    const auto slowSeqs = slow.readSeqs(500ms);
    ASSERT_GE(slowSeqs.size(), 2u + FrameSink::queueLimit);
    EXPECT_EQ(slowSeqs.back(), events);
    std::size_t gaps = 0;
    for (std::size_t i = 3; i < slowSeqs.size(); ++i) {
        ASSERT_GT(slowSeqs[i], slowSeqs[i - 1]);
        gaps += slowSeqs[i] != slowSeqs[i - 1] + 1;
    }
    EXPECT_EQ(gaps, 1u);
    // The newest that waited in its queue are all there.
    for (std::size_t i = 0; i < FrameSink::queueLimit - 1; ++i)
        EXPECT_EQ(slowSeqs[slowSeqs.size() - 1 - i], events - static_cast<std::int64_t>(i));

    fanout->leave(slowPhone);
    fanout->leave(fastPhone);
}

// One phone's connection closes while events go out: its peer resets, the phone leaves from
// another thread and its socket lets go of the sink, all while the loop walks. The phones
// beside it get every event in order; the one that left gets a prefix of them, in order.
TEST(VisitorFanout, AConnectionClosingMidFanOutLeavesTheOthersWhole)
{
    asio::io_context runtime;
    asio::io_context loop;
    asio::ip::tcp::acceptor acceptor(loop, {asio::ip::make_address("127.0.0.1"), 0});
    auto fanout = makeFanout(runtime);
    std::vector<std::unique_ptr<LoopbackPhone>> sockets;
    std::vector<VisitorFanout::PhonePtr> phones;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<LoopbackPhone>(loop, acceptor));
        phones.push_back(fanout->join("en", sockets.back()->sink(), loop.get_executor()));
        introduce(*fanout, phones.back(), "en");
    }
    LoopThread thread(loop);
    std::vector<std::int64_t> seqs[3];
    std::thread readers[2] = {std::thread([&] { seqs[0] = sockets[0]->readSeqs(1500ms); }),
                              std::thread([&] { seqs[2] = sockets[2]->readSeqs(1500ms); })};
    std::atomic<bool> closed = false;
    std::thread closer;
    const int events = 2000;
    for (int seq = 1; seq <= events; ++seq) {
        fanout->take(translation(seq, "en", std::string(300, 'w')));
        if (seq == events / 2) {
            seqs[1] = sockets[1]->readSeqs(50ms);
            closer = std::thread([&] {
                // A reset, as a phone that walks out of the network.
                linger abrupt{1, 0};
                ::setsockopt(sockets[1]->client().native_handle(), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
                sockets[1]->client().close();
                fanout->leave(phones[1]);
                asio::post(loop, [&] { sockets[1]->sink()->detach(); });
                closed = true;
            });
        }
    }
    closer.join();
    for (auto& r : readers) r.join();
    EXPECT_TRUE(closed);
    for (int i : {0, 2}) {
        ASSERT_EQ(seqs[i].size(), 2u + events) << i;
        for (int k = 0; k < events; ++k) ASSERT_EQ(seqs[i][2 + k], k + 1);
    }
    ASSERT_GE(seqs[1].size(), 2u);
    for (std::size_t k = 2; k < seqs[1].size(); ++k) EXPECT_EQ(seqs[1][k], static_cast<std::int64_t>(k - 1));
    EXPECT_EQ(fanout->phoneCount(), 2u);
    fanout->leave(phones[0]);
    fanout->leave(phones[2]);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
