#include "core/platform_client/AccountSpeakerBridge.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AccountSpeakerBridge::Reader list(std::string bytes)
{
    return [bytes]() -> boost::asio::awaitable<std::string> { co_return bytes; };
}

std::string runBridge(const AccountSpeakerBridge::Reader& read)
{
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, read(), boost::asio::use_future);
    io.run();
    return future.get();
}

TEST(AccountSpeakerBridge, EmptyUntilInstalled)
{
    AccountSpeakerBridge::shared().setRead({});
    AccountSpeakerBridge::shared().setChoose({});
    EXPECT_FALSE(AccountSpeakerBridge::shared().read());
    EXPECT_FALSE(AccountSpeakerBridge::shared().choose());
    EXPECT_EQ(AccountSpeakerBridge::local, R"({"online":false,"sprecher":[]})");
    EXPECT_EQ(AccountSpeakerBridge::local.size(), 30u);
    EXPECT_EQ(&AccountSpeakerBridge::shared(), &AccountSpeakerBridge::shared());
}

// Installers and readers at once: a reader gets the old or the new operation, whole, never a
// torn one (ThreadSanitizer runs this too).
TEST(AccountSpeakerBridge, InstallingWhileReadingTearsNothing)
{
    auto& bridge = AccountSpeakerBridge::shared();
    const std::string alt = R"({"online":true,"sprecher":[{"id":"alt"}]})";
    const std::string fresh = R"({"online":true,"sprecher":[{"id":"neu"},{"id":"zwei"}]})";
    bridge.setRead(list(alt));
    std::atomic<bool> keepRunning{true};
    std::atomic<int> wrong{0};
    std::atomic<int> wasRead{0};
    std::vector<std::thread> reader;
    for (int i = 0; i < 4; ++i) {
        reader.emplace_back([&] {
            while (keepRunning.load()) {
                auto read = bridge.read();
                if (!read) {
                    ++wrong;
                    continue;
                }
                const std::string bytes = runBridge(read);
                if (bytes != alt && bytes != fresh) ++wrong;
                ++wasRead;
            }
        });
    }
    std::thread installierer([&] {
        for (int i = 0; i < 2000; ++i) {
            bridge.setRead(list(i % 2 ? alt : fresh));
            bridge.setChoose([](std::string) -> boost::asio::awaitable<void> { co_return; });
        }
        keepRunning = false;
    });
    installierer.join();
    for (auto& t : reader) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(wasRead.load(), 0);
    bridge.setRead({});
    bridge.setChoose({});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
