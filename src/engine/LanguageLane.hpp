#pragma once

// One language's voice output as the session drives it: translated sentences in, spoken
// audio out to the language's stream. Lanes are made by the voice output; until it is built
// no lane is started and languages stay text only.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class LanguageLane {
public:
    virtual ~LanguageLane() = default;
    virtual boost::asio::awaitable<void> enqueue(std::int64_t seq, std::string text) = 0;
    virtual boost::asio::awaitable<void> stop() = 0;
};

using LanguageLanePtr = std::shared_ptr<LanguageLane>;

} // namespace kelvane
