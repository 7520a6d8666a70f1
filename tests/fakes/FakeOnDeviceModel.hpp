#pragma once

// An on-device model and models folder that run nothing: the model answers "[en] <text>" (or
// what the test supplies), reports its targets in the order the test sets, can fail single
// languages, throw, or hold until released or stopped; the catalogue lists what the test puts in
// and counts its loads. Both may be used from any thread.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/translation/OnDeviceModel.hpp"

namespace kelvane::test {

class FakeOnDeviceModel final : public OnDeviceModel {
public:
    using Answer = std::function<std::optional<std::string>(const std::string& text, const std::string& target)>;

    explicit FakeOnDeviceModel(std::string name = "test/model") : name_(std::move(name)) {}

    std::string name() const override { return name_; }

    void translate(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                   const std::function<void(std::size_t, OnDeviceOutput)>& done, std::stop_token stop) override
    {
        // Made before the lock is taken: a stop requested already runs it at once.
        std::stop_callback wake(stop, [this] {
            std::lock_guard inner(mutex_);
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        calls_.push_back(Call{std::string(text), std::string(source), targets, std::this_thread::get_id()});
        changed_.notify_all();
        if (holding_) {
            changed_.wait(lock, [&] { return !holding_ || stop.stop_requested(); });
            if (stop.stop_requested()) {
                ++stopped_;
                changed_.notify_all();
                return;
            }
        }
        std::vector<std::size_t> order(targets.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (reversed_) std::reverse(order.begin(), order.end());
        const auto answer = answer_;
        const auto failing = failing_;
        const auto error = error_;
        lock.unlock();
        for (std::size_t i : order) {
            if (stop.stop_requested()) return;
            if (failing.contains(targets[i])) continue;
            std::optional<std::string> out =
                answer ? answer(std::string(text), targets[i]) : "[" + targets[i] + "] " + std::string(text);
            if (out) done(i, *out);
        }
        if (error) throw std::runtime_error(*error);
    }

    void setAnswer(Answer answer)
    {
        with([&] { answer_ = std::move(answer); });
    }
    // Finish the last target first.
    void setReversed(bool reversed)
    {
        with([&] { reversed_ = reversed; });
    }
    // Targets that never finish.
    void setFailing(std::set<std::string> targets)
    {
        with([&] { failing_ = std::move(targets); });
    }
    // Thrown after the other targets were reported.
    void setError(std::optional<std::string> message)
    {
        with([&] { error_ = std::move(message); });
    }
    void hold()
    {
        with([&] { holding_ = true; });
    }
    void release()
    {
        with([&] { holding_ = false; });
        changed_.notify_all();
    }

    struct Call {
        std::string text;
        std::string source;
        std::vector<std::string> targets;
        std::thread::id thread;
    };
    std::vector<Call> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Calls that returned because they were stopped while held.
    int stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    // Until `n` calls have begun, or a generous bound has passed; true when they have.
    bool waitForCalls(std::size_t n, int stoppedAtLeast = 0) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return calls_.size() >= n && stopped_ >= stoppedAtLeast; });
    }

private:
    template <class F> void with(F f)
    {
        std::lock_guard lock(mutex_);
        f();
    }

    const std::string name_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Answer answer_;
    bool reversed_ = false;
    std::set<std::string> failing_;
    std::optional<std::string> error_;
    bool holding_ = false;
    int stopped_ = 0;
    std::vector<Call> calls_;
};

class FakeOnDeviceModelCatalog final : public OnDeviceModelCatalog {
public:
    std::vector<OnDeviceModelInfo> installed() const override
    {
        std::lock_guard lock(mutex_);
        ++listings_;
        return installed_;
    }
    OnDeviceModelInfo chosen() const override
    {
        std::lock_guard lock(mutex_);
        return chosen_;
    }
    std::shared_ptr<OnDeviceModel> load(const OnDeviceModelInfo& model) override
    {
        std::lock_guard lock(mutex_);
        ++loads_;
        if (broken_.contains(model.name)) throw std::runtime_error("Datei beschädigt");
        auto it = models_.find(model.name);
        if (it == models_.end()) throw std::runtime_error("nicht installiert");
        return it->second;
    }
    void install(const std::string& name, const std::function<void(double)>& progress, std::stop_token) override
    {
        progress(0.5);
        std::lock_guard lock(mutex_);
        installs_.push_back(name);
        if (installError_) throw std::runtime_error(*installError_);
        if (chosen_.name == name) {
            auto model = chosen_;
            model.file = "/models/" + name;
            installed_.push_back(model);
            models_.try_emplace(name, std::make_shared<FakeOnDeviceModel>(name));
        }
    }

    // Puts an installed model into the folder and returns it.
    std::shared_ptr<FakeOnDeviceModel> add(std::string name, std::vector<std::string> languages)
    {
        auto model = std::make_shared<FakeOnDeviceModel>(name);
        std::lock_guard lock(mutex_);
        installed_.push_back(OnDeviceModelInfo{name, std::move(languages), "/models/" + name});
        models_[name] = model;
        return model;
    }
    void setChosen(std::string name, std::vector<std::string> languages)
    {
        std::lock_guard lock(mutex_);
        chosen_ = OnDeviceModelInfo{std::move(name), std::move(languages), {}};
    }
    void setBroken(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        broken_.insert(name);
    }
    void setInstallError(std::optional<std::string> message)
    {
        std::lock_guard lock(mutex_);
        installError_ = std::move(message);
    }
    // Reads of the folder so far.
    int listings() const
    {
        std::lock_guard lock(mutex_);
        return listings_;
    }
    int loads() const
    {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    std::vector<std::string> installs() const
    {
        std::lock_guard lock(mutex_);
        return installs_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<OnDeviceModelInfo> installed_;
    OnDeviceModelInfo chosen_;
    std::map<std::string, std::shared_ptr<FakeOnDeviceModel>> models_;
    std::set<std::string> broken_;
    std::optional<std::string> installError_;
    std::vector<std::string> installs_;
    int loads_ = 0;
    mutable int listings_ = 0;
};

} // namespace kelvane::test
