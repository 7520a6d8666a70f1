// The way back from a pool thread to an owner's strand: results arrive on the strand while the
// owner lives, and a pool thread never keeps the owner past its io_context.

#include "engine/seam/StrandReturn.hpp"

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using Strand = asio::strand<asio::io_context::executor_type>;

struct Owner : std::enable_shared_from_this<Owner> {
    explicit Owner(asio::io_context& io)
        : strand(asio::make_strand(io)), back(std::make_shared<StrandReturn<Strand>>(strand))
    {
    }
    ~Owner() { back->close(); }
    Strand strand;
    std::shared_ptr<StrandReturn<Strand>> back;
    int results = 0;
    bool onStrand = false;
};

TEST(StrandReturn, AResultReachesTheOwnerOnItsStrand)
{
    asio::io_context io;
    auto owner = std::make_shared<Owner>(io);
    asio::thread_pool pool(1);
    asio::post(pool, [weak = std::weak_ptr<Owner>(owner), back = owner->back] {
        back->post(weak, [](Owner& o) {
            ++o.results;
            o.onStrand = o.strand.running_in_this_thread();
        });
    });
    pool.join();
    io.run();
    EXPECT_EQ(owner->results, 1);
    EXPECT_TRUE(owner->onStrand);
}

// The order that ended in a use after free: the pool's work still runs when the owner and then
// its io_context are gone, and hands its result back only after that.
TEST(StrandReturn, WorkThatOutlivesTheOwnerAndItsContextIsDropped)
{
    asio::thread_pool pool(1);
    std::promise<void> ownerGone;
    std::atomic<bool> stepRan = false;
    std::weak_ptr<Owner> watched;
    {
        asio::io_context io;
        auto owner = std::make_shared<Owner>(io);
        watched = owner;
        asio::post(pool, [weak = std::weak_ptr<Owner>(owner), back = owner->back, gone = ownerGone.get_future(),
                          &stepRan]() mutable {
            gone.wait();
            back->post(weak, [&stepRan](Owner&) { stepRan = true; });
        });
        owner.reset();
        // Nothing but the owner's own reference kept it: the pool holds none.
        EXPECT_TRUE(watched.expired());
    }
    ownerGone.set_value();
    pool.join();
    EXPECT_FALSE(stepRan);
}

// An owner that ends while its result waits on the strand is not revived by it.
TEST(StrandReturn, AResultQueuedForAnOwnerThatEndedIsDropped)
{
    asio::io_context io;
    auto owner = std::make_shared<Owner>(io);
    bool stepRan = false;
    owner->back->post(std::weak_ptr<Owner>(owner), [&stepRan](Owner&) { stepRan = true; });
    owner.reset();
    io.run();
    EXPECT_FALSE(stepRan);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
