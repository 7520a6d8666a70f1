#pragma once

#include <cstddef>
#include <vector>

#include <boost/asio/execution_context.hpp>
#include <boost/asio/io_context.hpp>

namespace kelvane::http_detail {

// The first `count` network loops of the runtime whose context this is, started as needed
// and shared by every server on it (NetworkLoops.cpp).
std::vector<boost::asio::io_context::executor_type> networkLoopExecutors(boost::asio::execution_context& context,
                                                                         std::size_t count);

} // namespace kelvane::http_detail
