#pragma once

// What the live session hands to cue planning (lower thirds from the transcript). Until the
// cue coordinator is built the session holds NoCuePlanner, which plans nothing.
//
// Called only on the engine strand; operations may suspend.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/Sentence.hpp"

namespace kelvane {

class CuePlanner {
public:
    virtual ~CuePlanner() = default;
    // The subsystem's name, as the log says that it is missing.
    virtual std::string description() const = 0;
    // The open text of the live transcript.
    virtual boost::asio::awaitable<void> partial(std::string text, bool allowed) = 0;
    virtual boost::asio::awaitable<void> sentence(Sentence sentence, bool allowed) = 0;
    virtual boost::asio::awaitable<void> reset() = 0;
    virtual boost::asio::awaitable<void> setAllowed(bool allowed) = 0;
};

using CuePlannerPtr = std::shared_ptr<CuePlanner>;

class NoCuePlanner final : public CuePlanner {
public:
    std::string description() const override { return "Einblendungen"; }
    boost::asio::awaitable<void> partial(std::string, bool) override { co_return; }
    boost::asio::awaitable<void> sentence(Sentence, bool) override { co_return; }
    boost::asio::awaitable<void> reset() override { co_return; }
    boost::asio::awaitable<void> setAllowed(bool) override { co_return; }
};

} // namespace kelvane
