/*
 * Keeps one date cache per thread.
 */
#include "server/http/DateHeader.hpp"

namespace kelvane::http_detail {

DateHeader& dateHeader()
{
    // Built on first call; references die with the thread.
    thread_local DateHeader instance;
    return instance;
}

} // namespace kelvane::http_detail
