#pragma once

#include <boost/asio/thread_pool.hpp>

namespace kelvane {

// The process-wide pool for blocking work of the server (file reads), so network threads
// never wait for the disk.
boost::asio::thread_pool& blockingPool();

} // namespace kelvane
