#pragma once

// A state that lasts (a keyring that cannot be read, a translator without a language) is told
// once and again when it changes, not on every attempt: a line per attempt buries the one
// that matters, a removed microphone's. Each subject keeps its last told state; clearing it
// (the trouble is over) lets the next trouble be told again. Safe from any thread.

#include <map>
#include <mutex>
#include <string>

namespace kelvane {

class LastingState {
public:
    // Whether `state` is news for `subject`; it becomes the subject's told state.
    bool changed(const std::string& subject, const std::string& state)
    {
        std::lock_guard lock(mutex_);
        auto [at, added] = told_.try_emplace(subject, state);
        if (added) return true;
        if (at->second == state) return false;
        at->second = state;
        return true;
    }
    // The subject's trouble is over; whether one had been told.
    bool clear(const std::string& subject)
    {
        std::lock_guard lock(mutex_);
        return told_.erase(subject) > 0;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> told_;
};

} // namespace kelvane
