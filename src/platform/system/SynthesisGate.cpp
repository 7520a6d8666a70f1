#include "platform/system/SynthesisGate.hpp"

namespace kelvane {

SynthesisGate& SynthesisGate::shared()
{
    static auto* gate = new SynthesisGate;
    return *gate;
}

void SynthesisGate::release()
{
    std::function<void()> next;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            if (running_ > 0) --running_;
            return;
        }
        // The permit passes on: the number running stays.
        next = std::move(waiting_.front());
        waiting_.pop_front();
    }
    next();
}

std::size_t SynthesisGate::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t SynthesisGate::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

} // namespace kelvane
