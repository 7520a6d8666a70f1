/*
 * Keeps the settings, the status and one self-test answer per adapter kind in memory and serves
 * them through the coroutine interface. Tests prepare the answers with the setters and afterwards
 * read back which settings were applied and which self-tests ran. All of it is guarded by one
 * mutex, and no coroutine here awaits while holding it.
 */
#pragma once

// Show-control adapters for the server tests: they hold settings, count what was applied,
// answer a scripted status and a scripted self-test per adapter. Thread safe.

#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "core/control/ControlError.hpp"
#include "server/control/ControlAdapters.hpp"

namespace kelvane {

class FakeControlAdapters final : public ControlAdapters {
public:
    // A test answers with the text, or fails with the ControlError.
    using TestAnswer = std::variant<std::string, ControlError>;

    void setSettings(ControlSettings settings)
    {
        std::lock_guard lock(mutex_);
        settings_ = std::move(settings);
    }
    void setStatus(ControlAdaptersStatus status)
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(status);
    }
    void setTest(ControlAdapterKind kind, TestAnswer answer)
    {
        std::lock_guard lock(mutex_);
        // A second answer for the same kind replaces the first, and an answer stays in place after
        // use, so repeated tests get the same result.
        tests_.insert_or_assign(kind, std::move(answer));
    }
    std::vector<ControlSettings> applied() const
    {
        std::lock_guard lock(mutex_);
        return applied_;
    }
    std::vector<ControlAdapterKind> testsRun() const
    {
        std::lock_guard lock(mutex_);
        return testsRun_;
    }

    Task<ControlSettings> currentSettings() override
    {
        std::lock_guard lock(mutex_);
        co_return settings_;
    }
    Task<void> apply(ControlSettings settings) override
    {
        std::lock_guard lock(mutex_);
        // The history entry is made before the move, which would otherwise leave it with
        // moved-from settings. Settings given through setSettings() do not appear in this history.
        applied_.push_back(settings);
        settings_ = std::move(settings);
        co_return;
    }
    Task<ControlAdaptersStatus> status() override
    {
        std::lock_guard lock(mutex_);
        co_return status_;
    }
    Task<std::string> test(ControlAdapterKind kind) override
    {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so testsRun() also lists runs that end in an error,
        // including those for a kind without a prepared answer.
        testsRun_.push_back(kind);
        auto it = tests_.find(kind);
        if (it == tests_.end()) throw ControlError::badArgument("kein Test vorgesehen");
        if (auto* error = std::get_if<ControlError>(&it->second)) throw *error;
        co_return std::get<std::string>(it->second);
    }

private:
    mutable std::mutex mutex_;
    ControlSettings settings_;
    ControlAdaptersStatus status_;
    std::map<ControlAdapterKind, TestAnswer> tests_;
    std::vector<ControlSettings> applied_;
    std::vector<ControlAdapterKind> testsRun_;
};

} // namespace kelvane
