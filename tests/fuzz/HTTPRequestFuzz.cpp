// Any bytes a client may send on one connection, through the real listener, the router and
// every middleware of the server: request lines, header fields, cookies, Range, queries,
// chunked and pipelined bodies. The server must answer or close, and never stall.

#include "FuzzServer.hpp"
#include "FuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelvane::fuzz::exchange(kelvane::fuzz::text(data, size));
    return 0;
}
