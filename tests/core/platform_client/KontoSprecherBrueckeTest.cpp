/*
 * Checks a process-wide slot holding two replaceable coroutine-returning operations. Tests install
 * a reader with setLesen, fetch it back through lesen, and run it to completion on a private
 * io_context to see which text it yields. Because the slot is shared by the whole process, both
 * tests clear it, one before looking and the other when done.
 */
#include "core/platform_client/KontoSprecherBruecke.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

KontoSprecherBruecke::Lesen liste(std::string bytes)
{
    // The coroutine reads bytes from the closure, not from its own frame, so the callable has to
    // outlive the run.
    return [bytes]() -> boost::asio::awaitable<std::string> { co_return bytes; };
}

std::string ausfuehren(const KontoSprecherBruecke::Lesen& lesen)
{
    // Each call has its own io_context, so reader threads share nothing here but the slot. run
    // returns once the coroutine has finished, so get does not block, and it rethrows anything the
    // coroutine threw.
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, lesen(), boost::asio::use_future);
    io.run();
    return future.get();
}

TEST(KontoSprecherBruecke, EmptyUntilInstalled)
{
    KontoSprecherBruecke::shared().setLesen({});
    KontoSprecherBruecke::shared().setWaehlen({});
    EXPECT_FALSE(KontoSprecherBruecke::shared().lesen());
    EXPECT_FALSE(KontoSprecherBruecke::shared().waehlen());
    EXPECT_EQ(KontoSprecherBruecke::lokal, R"({"online":false,"sprecher":[]})");
    EXPECT_EQ(KontoSprecherBruecke::lokal.size(), 30u);
    EXPECT_EQ(&KontoSprecherBruecke::shared(), &KontoSprecherBruecke::shared());
}

// Installers and readers at once: a reader gets the old or the new operation, whole, never a
// torn one (ThreadSanitizer runs this too).
TEST(KontoSprecherBruecke, InstallingWhileReadingTearsNothing)
{
    auto& bruecke = KontoSprecherBruecke::shared();
    const std::string alt = R"({"online":true,"sprecher":[{"id":"alt"}]})";
    const std::string neu = R"({"online":true,"sprecher":[{"id":"neu"},{"id":"zwei"}]})";
    bruecke.setLesen(liste(alt));
    std::atomic<bool> weiter{true};
    std::atomic<int> falsch{0};
    std::atomic<int> gelesen{0};
    std::vector<std::thread> leser;
    for (int i = 0; i < 4; ++i) {
        leser.emplace_back([&] {
            while (weiter.load()) {
                auto lesen = bruecke.lesen();
                if (!lesen) {
                    ++falsch;
                    continue;
                }
                const std::string bytes = ausfuehren(lesen);
                if (bytes != alt && bytes != neu) ++falsch;
                ++gelesen;
            }
        });
    }
    std::thread installierer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Even rounds install neu and odd rounds alt, so the content changes on each pass.
            bruecke.setLesen(liste(i % 2 ? alt : neu));
            bruecke.setWaehlen([](std::string) -> boost::asio::awaitable<void> { co_return; });
        }
        weiter = false;
    });
    installierer.join();
    for (auto& t : leser) t.join();
    EXPECT_EQ(falsch.load(), 0);
    EXPECT_GT(gelesen.load(), 0);
    bruecke.setLesen({});
    bruecke.setWaehlen({});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
