#pragma once

// A recorder that keeps what the session tells it.

#include <utility>
#include <vector>

#include "engine/recording/ServiceRecorder.hpp"

namespace kelvane::test {

class FakeRecorder final : public ServiceRecorder {
public:
    boost::asio::awaitable<void> append(AudioChunk) override { co_return; }
    boost::asio::awaitable<void> record(Sentence sentence) override
    {
        recorded.push_back(std::move(sentence));
        co_return;
    }
    boost::asio::awaitable<void> noteError(std::string) override { co_return; }
    boost::asio::awaitable<void> noteScene(Scene scene, double) override
    {
        scenes.push_back(scene);
        co_return;
    }
    boost::asio::awaitable<void> setEnabled(bool on) override
    {
        switches.push_back(on);
        co_return;
    }
    boost::asio::awaitable<void> noteListeners(std::map<std::string, std::int64_t> counts) override
    {
        listeners.push_back(std::move(counts));
        co_return;
    }
    boost::asio::awaitable<void> noteEngines(std::string translator, std::map<std::string, std::string> voices) override
    {
        engines.emplace_back(std::move(translator), std::move(voices));
        co_return;
    }
    void noteCue(const Cue& cue, double at) override { cues.emplace_back(cue, at); }
    boost::asio::awaitable<void> purgeOlderThan(std::int64_t days) override
    {
        purgedDays.push_back(days);
        co_return;
    }
    void noteShown(std::string id, std::optional<std::string> part, std::optional<double> t, double at) override
    {
        shown.push_back({std::move(id), std::move(part), t, at});
    }
    boost::asio::awaitable<void> finish() override
    {
        finished = true;
        co_return;
    }
    std::vector<Sentence> recorded;
    std::vector<Scene> scenes;
    std::vector<bool> switches;
    std::vector<std::int64_t> purgedDays;
    std::vector<std::map<std::string, std::int64_t>> listeners;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> engines;
    bool finished = false;
    // The cue notes may come from any thread; the session calls them on its strand.
    std::vector<std::pair<Cue, double>> cues;
    struct Shown {
        std::string id;
        std::optional<std::string> part;
        std::optional<double> t;
        double at = 0;
    };
    std::vector<Shown> shown;
};

} // namespace kelvane::test
