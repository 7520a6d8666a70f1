/*
 * Creates the shared pool of four threads on first use.
 */
#include "server/http/BlockingPool.hpp"

namespace kelvane {

boost::asio::thread_pool& blockingPool()
{
    static boost::asio::thread_pool pool(4);
    return pool;
}

} // namespace kelvane
