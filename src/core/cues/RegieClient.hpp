#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/cues/RegiePlan.hpp"
#include "core/cues/RegieRequest.hpp"

namespace kelvane {

// A director service. The coordinator calls think() for the planner's requests and counts a
// failure as a failed request; the planner's pacing is released either way.
class RegieClient {
public:
    virtual ~RegieClient() = default;

    virtual std::string name() const = 0;
    virtual bool isAvailable() const = 0;
    virtual boost::asio::awaitable<RegiePlan> think(RegieRequest request) = 0;
};

using RegieClientPtr = std::shared_ptr<RegieClient>;

} // namespace kelvane
