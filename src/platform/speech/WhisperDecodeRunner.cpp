/*
 * Runs decode jobs either on one long-lived worker thread or directly in start(). The threaded
 * runner hands a job over through `job_`, and `busy_` tells done() and wait() when it has
 * finished; one mutex guards both.
 */
#include "platform/speech/WhisperDecodeRunner.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace kelvane {

namespace {

class ThreadRunner final : public WhisperDecodeRunner {
public:
    ThreadRunner() : thread_([this] { loop(); }) {}
    ~ThreadRunner() override
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void start(Job job) override
    {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            // Set here, not in loop(), so that done() cannot report the previous job's end before
            // the worker has woken.
            busy_ = true;
        }
        changed_.notify_all();
    }
    bool done() override
    {
        std::lock_guard lock(mutex_);
        return !busy_;
    }
    void wait() override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
    }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || job_; });
            // Quits only with no job pending: one started just before destruction still runs, and
            // the destructor waits for it.
            if (!job_) return;
            auto job = std::exchange(job_, nullptr);
            lock.unlock();
            // Runs unlocked, so done() can answer meanwhile. A job must not throw: an exception
            // leaving the thread terminates the program.
            job();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    bool busy_ = false;
    bool quit_ = false;
    // Last: it starts once the members it uses are there.
    std::thread thread_;
};

class InlineRunner final : public WhisperDecodeRunner {
public:
    void start(Job job) override { job(); }
    bool done() override { return true; }
    void wait() override {}
};

} // namespace

std::unique_ptr<WhisperDecodeRunner> WhisperDecodeRunner::thread() { return std::make_unique<ThreadRunner>(); }
std::unique_ptr<WhisperDecodeRunner> WhisperDecodeRunner::inlined() { return std::make_unique<InlineRunner>(); }

} // namespace kelvane
