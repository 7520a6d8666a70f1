#pragma once

// A recorder that keeps what the session tells it.

#include <vector>

#include "engine/SessionRecorder.hpp"

namespace kelvane::test {

class FakeRecorder final : public SessionRecorder {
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
    boost::asio::awaitable<void> finish() override
    {
        finished = true;
        co_return;
    }
    std::vector<Sentence> recorded;
    std::vector<Scene> scenes;
    std::vector<bool> switches;
    bool finished = false;
};

} // namespace kelvane::test
