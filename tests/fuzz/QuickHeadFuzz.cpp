#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <boost/beast/http.hpp>

#include "server/http/QuickAnswer.hpp"

namespace http = boost::beast::http;

// A head the connection reads by itself is one the ordinary parser reads the same: whole, as
// long, with the same method, target, Host and fate of the connection, and nothing it refuses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kelvane::QuickHead head;
    bool keepAlive = false;
    const std::size_t n = kelvane::readQuickHead(text, 81'920, head, keepAlive);
    if (n == 0) return 0;
    if (n > size || text.substr(n - 4, 4) != "\r\n\r\n" || !head.target.starts_with('/')) std::abort();

    http::request_parser<http::empty_body> parser;
    parser.header_limit(81'920);
    parser.eager(false);
    boost::system::error_code ec;
    const std::size_t used = parser.put(boost::asio::buffer(text.data(), n), ec);
    if (ec || used != n || !parser.is_header_done()) std::abort();
    const auto& fields = parser.get();
    const bool sameMethod = (head.method == kelvane::HTTPMethod::get && fields.method() == http::verb::get) ||
                            (head.method == kelvane::HTTPMethod::head && fields.method() == http::verb::head);
    if (!sameMethod || fields.target() != head.target || fields.keep_alive() != keepAlive) std::abort();
    if (fields[http::field::host] != head.host() || fields.count(http::field::host) != 1) std::abort();
    if (fields.has_content_length() || fields.chunked()) std::abort();
    return 0;
}
