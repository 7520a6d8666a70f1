#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace kelvane {

// The 100 ms beat of a live source (silent chunks while it is missing, retries, loss
// checks). Each deadline counts from the previous one, so ticks keep real time. Lives
// inside its owner and runs on the owner's queue; not thread-safe.
class SourceTicker {
public:
    static constexpr std::chrono::milliseconds period{100};

    explicit SourceTicker(boost::asio::io_context& context) : timer_(context) {}

    // Starts a fresh beat; a tick of an earlier beat that had already fired is dropped.
    // Ticks stop once `owner` is gone or `running` answers false.
    void arm(std::weak_ptr<const void> owner, std::function<bool()> running, std::function<void()> onTick);
    void cancel();

private:
    struct Beat {
        std::weak_ptr<const void> owner;
        std::function<bool()> running;
        std::function<void()> onTick;
    };
    void wait(std::shared_ptr<const Beat> beat, std::uint64_t epoch);

    boost::asio::steady_timer timer_;
    std::uint64_t epoch_ = 0;
};

} // namespace kelvane
