#include "server/http/SocketFrameSink.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "server/ServerHarness.hpp"
#include "server/http/SendBatch.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

TEST(TextFrame, HeaderForEachLengthClass)
{
    struct Case {
        std::size_t length;
        std::string head;
    };
    const std::vector<Case> cases = {
        {0, std::string("\x81\x00", 2)},
        {125, "\x81\x7d"},
        {126, std::string("\x81\x7e\x00\x7e", 4)},
        {65535, "\x81\x7e\xff\xff"},
        {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
    };
    for (const auto& c : cases) {
        const auto frame = makeTextFrame(std::string(c.length, 'x'));
        EXPECT_EQ(frame->substr(0, c.head.size()), c.head) << c.length;
        EXPECT_EQ(frame->size(), c.head.size() + c.length) << c.length;
    }
}

// A connected pair on loopback, the server side on a strand of a running context.
class SocketFrameSinkTest : public ::testing::Test {
protected:
    SocketFrameSinkTest() : work_(asio::make_work_guard(io_)), server_(asio::make_strand(io_)), client_(io_)
    {
        tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client_.connect(acceptor.local_endpoint());
        acceptor.accept(server_);
        server_.non_blocking(true);
        thread_ = std::thread([this] { io_.run(); });
        sink_ = std::make_shared<SocketFrameSink>(server_, nullptr, 10s);
    }
    ~SocketFrameSinkTest() override
    {
        sink_->detach();
        work_.reset();
        io_.stop();
        thread_.join();
    }

    std::string readClient(std::size_t n)
    {
        std::string got(n, '\0');
        asio::read(client_, asio::buffer(got));
        return got;
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    tcp::socket server_;
    tcp::socket client_;
    std::thread thread_;
    std::shared_ptr<SocketFrameSink> sink_;
};

TEST_F(SocketFrameSinkTest, AFrameThatFitsGoesOutAtOnceAndHoldsNoQueue)
{
    sink_->send(makeTextFrame("hallo"));
    EXPECT_EQ(sink_->queued(), 0u);
    EXPECT_EQ(readClient(7), "\x81\x05hallo");
}

TEST_F(SocketFrameSinkTest, AStalledPeerKeepsTheNewestFramesAndGetsThemWhole)
{
    const std::string text(16'000, 'w');
    const int frames = 3000;
    for (int i = 0; i < frames; ++i) sink_->send(makeTextFrame(std::to_string(100000 + i) + text));
    EXPECT_LE(sink_->queued(), FrameSink::queueLimit);
    EXPECT_GT(sink_->queued(), 0u);
    // Reading now: every frame arrives whole, the last one among them, and the queue goes away.
    std::size_t whole = 0;
    std::string lastNumber;
    while (lastNumber != std::to_string(100000 + frames - 1)) {
        const std::string head = readClient(4);
        ASSERT_EQ(head.substr(0, 2), "\x81\x7e");
        const auto length =
            static_cast<std::size_t>(static_cast<unsigned char>(head[2]) << 8 | static_cast<unsigned char>(head[3]));
        ASSERT_EQ(length, 16'006u);
        lastNumber = readClient(length).substr(0, 6);
        ++whole;
    }
    EXPECT_LT(whole, static_cast<std::size_t>(frames));
    EXPECT_TRUE(test::eventually([&] { return sink_->queued() == 0; }));
}

// The frames a write hands over, with the protocol ping after them in the same write when the
// peer has been silent for the interval; once only, and a peer silent for twice as long is cut
// off instead.
TEST_F(SocketFrameSinkTest, APingThatIsDueRidesOnTheFramesAndASilentPeerIsCutOff)
{
    const std::string ping("\x89\x00", 2);
    const SharedFrame two[] = {makeTextFrame("a"), makeTextFrame("bc")};
    const std::string both = *two[0] + *two[1];
    sink_->sendFramesCheckingAlive(two, 2);
    EXPECT_EQ(readClient(both.size()), both);

    sink_->heard(std::chrono::steady_clock::now() - 11s);
    sink_->sendFramesCheckingAlive(two, 2);
    EXPECT_EQ(readClient(both.size() + ping.size()), both + ping);
    // Pinged already: the next write carries only its frames, and the check alone sends nothing.
    sink_->checkAlive();
    sink_->sendFramesCheckingAlive(two, 1);
    EXPECT_EQ(readClient(two[0]->size()), *two[0]);
    // The answer comes; silent again later, the ping goes alone when there is nothing to carry it.
    sink_->heard(std::chrono::steady_clock::now() - 12s);
    sink_->checkAlive();
    EXPECT_EQ(readClient(ping.size()), ping);

    sink_->heard(std::chrono::steady_clock::now() - 21s);
    sink_->sendFramesCheckingAlive(two, 2);
    char byte;
    boost::system::error_code ec;
    asio::read(client_, asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);
}

TEST_F(SocketFrameSinkTest, DetachedSinkWritesNothing)
{
    EXPECT_TRUE(sink_->detach());
    sink_->send(makeTextFrame("x"));
    sink_->cutOff();
    sink_->send(makeTextFrame("y"));
    client_.non_blocking(true);
    char byte;
    boost::system::error_code ec;
    client_.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::would_block);
}

// A batch made on a thread whose seccomp filter refuses io_uring_setup, as a container's
// default profile does. The filter is the thread's own and ends with it.
std::unique_ptr<SendBatch> batchWhereIoUringIsRefused()
{
    std::unique_ptr<SendBatch> made;
    bool filtered = false;
    std::thread([&] {
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
        filtered = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                   ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
        made = std::make_unique<SendBatch>();
    }).join();
    EXPECT_TRUE(filtered);
    return made;
}

// Frames written through a batch: several in one entry, far more than the socket holds, so the
// kernel takes part of them; a frame sent while the batch holds them, and one after the flush,
// follow them. Every frame arrives whole and in order with the ring, without one, and where
// io_uring is refused.
TEST_F(SocketFrameSinkTest, ABatchesPartialWriteWaitsInTheQueueAheadOfLaterFrames)
{
    server_.set_option(asio::socket_base::send_buffer_size(32 * 1024));
    client_.set_option(asio::socket_base::receive_buffer_size(32 * 1024));
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SendBatch>()> make;
        bool ring;
    };
    const std::vector<Case> cases = {
        {"ring", [] { return std::make_unique<SendBatch>(); }, true},
        {"no ring", [] { return std::make_unique<SendBatch>(SendBatch::NoRing{}); }, false},
        {"io_uring refused", batchWhereIoUringIsRefused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = c.make();
        if (c.ring && !batch->usesRing()) {
            // A container's profile may refuse io_uring: the other cases still run.
            RecordProperty("ring", "refused on this machine");
            continue;
        }
        EXPECT_EQ(batch->usesRing(), c.ring);
        std::vector<SharedFrame> frames;
        for (char letter = 'a'; letter < 'a' + 8; ++letter)
            frames.push_back(makeTextFrame(std::string(256 * 1024, letter)));
        const auto meanwhile = makeTextFrame("meanwhile");
        const auto after = makeTextFrame("after");

        sink_->sendFramesIn(*batch, frames.data(), frames.size(), false);
        EXPECT_EQ(batch->size(), c.ring ? 1u : 0u);
        sink_->send(meanwhile);
        batch->flush();
        EXPECT_GT(sink_->queued(), 0u);
        // Waiting for room: the next write, batch or not, queues behind.
        sink_->sendFramesIn(*batch, &after, 1, false);
        EXPECT_EQ(batch->size(), 0u);

        for (const auto& frame : frames) ASSERT_EQ(readClient(frame->size()), *frame);
        EXPECT_EQ(readClient(meanwhile->size()), *meanwhile);
        EXPECT_EQ(readClient(after->size()), *after);
        EXPECT_TRUE(test::eventually([&] { return sink_->queued() == 0; }));
    }
}

// A socket a batch holds a write for is not let go until the batch has written it: its
// descriptor's number may not pass to another socket under the batch's hands.
TEST_F(SocketFrameSinkTest, DetachWaitsForTheBatchThatHoldsAWrite)
{
    SendBatch batch;
    if (!batch.usesRing()) GTEST_SKIP() << "io_uring refused here";
    const auto frame = makeTextFrame("held");
    sink_->sendFramesIn(batch, &frame, 1, false);
    std::atomic<bool> detached = false;
    std::thread detacher([&] {
        EXPECT_TRUE(sink_->detach());
        detached = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(detached);
    batch.flush();
    detacher.join();
    EXPECT_EQ(readClient(frame->size()), *frame);
    sink_->sendFramesIn(batch, &frame, 1, false);
    EXPECT_EQ(batch.size(), 0u);
}

// A batch's answer that the socket took everything: nothing waited behind the write, or a
// frame did. Either way the frames arrive in order, nothing stays queued, and the sink's next
// write may go into a batch again.
TEST_F(SocketFrameSinkTest, AWholeBatchedWriteLeavesTheSinkFreeForTheNext)
{
    SendBatch batch;
    if (!batch.usesRing()) GTEST_SKIP() << "io_uring refused here";
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "a frame behind it" : "nothing behind it");
        const auto first = makeTextFrame("first");
        const auto meanwhile = makeTextFrame("meanwhile");
        const auto next = makeTextFrame("next");
        sink_->sendFramesIn(batch, &first, 1, false);
        ASSERT_EQ(batch.size(), 1u);
        if (behind) sink_->send(meanwhile);
        batch.flush();
        EXPECT_EQ(sink_->queued(), 0u);
        sink_->sendFramesIn(batch, &next, 1, false);
        EXPECT_EQ(batch.size(), 1u);
        batch.flush();
        EXPECT_EQ(readClient(first->size()), *first);
        if (behind) {
            EXPECT_EQ(readClient(meanwhile->size()), *meanwhile);
        }
        EXPECT_EQ(readClient(next->size()), *next);
        EXPECT_EQ(sink_->queued(), 0u);
    }
}

// One thread writes through batches while another sends on its own, so that a frame now and
// then comes just as the batch answers: each thread's frames arrive whole and in its order.
// Nothing reads during a round, so a round's frames stay within the sink's bound on a slow
// phone's queue (beyond it the oldest give way, as they should), whatever the sockets hold.
TEST_F(SocketFrameSinkTest, FramesFromAnotherThreadKeepTheirOrderAroundTheBatchesAnswers)
{
    SendBatch batch;
    if (!batch.usesRing()) GTEST_SKIP() << "io_uring refused here";
    constexpr int rounds = 6;
    constexpr int each = static_cast<int>(FrameSink::queueLimit) * 9 / 20;
    auto frameOf = [](char who, int i) { return makeTextFrame(who + std::to_string(10000 + i)); };
    const std::size_t frameSize = frameOf('b', 0)->size();
    int nextOf[2] = {0, 0};
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int first = round * each;
        std::thread sender([&] {
            for (int i = first; i < first + each; ++i) sink_->send(frameOf('s', i));
        });
        for (int i = first; i < first + each; ++i) {
            const auto frame = frameOf('b', i);
            sink_->sendFramesIn(batch, &frame, 1, false);
            batch.flush();
        }
        sender.join();
        for (int k = 0; k < 2 * each; ++k) {
            const std::string got = readClient(frameSize);
            ASSERT_EQ(got.substr(0, 2), std::string("\x81\x06", 2)) << k;
            ASSERT_TRUE(got[2] == 'b' || got[2] == 's') << got;
            const int who = got[2] == 'b' ? 0 : 1;
            ASSERT_EQ(std::stoi(got.substr(3)), 10000 + nextOf[who]) << got;
            ++nextOf[who];
        }
    }
    EXPECT_EQ(nextOf[0], rounds * each);
    EXPECT_EQ(nextOf[1], rounds * each);
    EXPECT_TRUE(test::eventually([&] { return sink_->queued() == 0; }));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
