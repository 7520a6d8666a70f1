#pragma once

// Where an area that is its own controller role runs its role operations: on the executor the
// session made it with (the session's strand; a plain executor in tests of the area alone).

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "core/util/StrandCheck.hpp"

namespace kelvane {

// Whether `caller` runs on `own` now: a strand in this thread, any other executor by identity.
inline bool runsOnAreaExecutor(const boost::asio::any_io_executor& caller, const boost::asio::any_io_executor& own)
{
    return runsOnStrand(caller, own);
}

} // namespace kelvane
