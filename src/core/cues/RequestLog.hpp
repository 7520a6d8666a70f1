#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/cues/CueDirectorRequest.hpp"
#include "core/cues/LookaheadRequest.hpp"

namespace kelvane {

// The requests a test client received, in arrival order, without limit. Shared by every copy of
// one fake; its lock lets a test read it while requests arrive.
template <class Request> class RequestLog {
public:
    void add(const Request& request)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(request);
    }
    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return items_;
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Request> items_;
};

using LookaheadRequestLog = RequestLog<LookaheadRequest>;
using CueDirectorRequestLog = RequestLog<CueDirectorRequest>;
using LookaheadRequestLogPtr = std::shared_ptr<LookaheadRequestLog>;
using CueDirectorRequestLogPtr = std::shared_ptr<CueDirectorRequestLog>;

} // namespace kelvane
