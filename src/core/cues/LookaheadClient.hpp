#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/cues/LookaheadAnswer.hpp"
#include "core/cues/LookaheadRequest.hpp"

namespace kelvane {

// A look-ahead service. The cue coordinator awaits ask() in a task of its own and counts a
// failure (a TranslationError, a transport error) as a failed request.
class LookaheadClient {
public:
    virtual ~LookaheadClient() = default;

    // Shown in status and logs.
    virtual std::string name() const = 0;
    // Whether a request can be sent now; answered at once.
    virtual bool isAvailable() const = 0;
    virtual boost::asio::awaitable<LookaheadAnswer> ask(LookaheadRequest request) = 0;
};

using LookaheadClientPtr = std::shared_ptr<LookaheadClient>;

} // namespace kelvane
