/*
 * Repeats a timer wait for as long as the owner lives, `running` agrees and the epoch is
 * unchanged.
 */
#include "platform/audio/SourceTicker.hpp"

namespace kelvane {

void SourceTicker::arm(std::weak_ptr<const void> owner, std::function<bool()> running, std::function<void()> onTick)
{
    cancel();
    timer_.expires_after(period);
    wait(std::make_shared<const Beat>(Beat{std::move(owner), std::move(running), std::move(onTick)}), epoch_);
}

void SourceTicker::cancel()
{
    // Cancelling the timer cannot recall a handler that is already queued, but the new epoch makes
    // it return.
    ++epoch_;
    timer_.cancel();
}

void SourceTicker::wait(std::shared_ptr<const Beat> beat, std::uint64_t epoch)
{
    timer_.async_wait([this, beat, epoch](boost::system::error_code error) {
        // The owner is locked before `this` is touched: the ticker lives inside it.
        auto owner = beat->owner.lock();
        if (error || !owner || epoch_ != epoch || !beat->running()) return;
        timer_.expires_at(timer_.expiry() + period);
        // Queued before onTick(), so that a cancel() or arm() made in there also ends this wait.
        wait(beat, epoch);
        beat->onTick();
    });
}

} // namespace kelvane
