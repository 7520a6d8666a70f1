#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/cues/CueDirectorPlan.hpp"
#include "core/cues/CueDirectorRequest.hpp"

namespace kelvane {

// A director service. The coordinator calls think() for the planner's requests and counts a
// failure as a failed request; the planner's pacing is released either way.
class CueDirectorClient {
public:
    virtual ~CueDirectorClient() = default;

    virtual std::string name() const = 0;
    virtual bool isAvailable() const = 0;
    virtual boost::asio::awaitable<CueDirectorPlan> think(CueDirectorRequest request) = 0;
};

using CueDirectorClientPtr = std::shared_ptr<CueDirectorClient>;

} // namespace kelvane
