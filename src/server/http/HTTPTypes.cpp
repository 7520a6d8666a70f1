/*
 * Gives requests, replies and errors their behaviour: lookups over a request's raw target and
 * header list, positioned file reads, and the building of replies. Lookups work on the stored text
 * at each call and cache nothing. Those that hand out a string_view point into the object's own
 * strings, so the view holds only while those strings stay unchanged; query parameters and cookies
 * come back as copies. An HTTPError carries status, optional message and header fields until
 * errorResponse turns them into a Response.
 */
#include "server/http/HTTPTypes.hpp"

#include <unistd.h>

#include <cerrno>

#include <boost/url/params_view.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/url_view.hpp>

#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

std::string_view toString(HTTPMethod method)
{
    // The switch has no default, so a compiler can warn when a new method is missing here. The
    // actual name of an unlisted method is not kept.
    switch (method) {
    case HTTPMethod::get: return "GET";
    case HTTPMethod::head: return "HEAD";
    case HTTPMethod::post: return "POST";
    case HTTPMethod::put: return "PUT";
    case HTTPMethod::patch: return "PATCH";
    case HTTPMethod::del: return "DELETE";
    case HTTPMethod::options: return "OPTIONS";
    case HTTPMethod::other: break;
    }
    return "OTHER";
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale; bytes above 127 must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // The size check comes first, so a text shorter than the prefix is a plain no.
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Request::path() const
{
    std::string_view t = target;
    auto q = t.find('?');
    return q == std::string_view::npos ? t : t.substr(0, q);
}

std::string_view Request::rawQuery() const
{
    std::string_view t = target;
    auto q = t.find('?');
    // "/a?" and "/a" both give an empty query; only the first "?" splits, so "/a?b?c" gives "b?c".
    return q == std::string_view::npos ? std::string_view{} : t.substr(q + 1);
}

std::optional<std::string_view> Request::header(std::string_view name) const
{
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return std::string_view(h.value);
    return std::nullopt;
}

std::optional<std::string> Request::queryParameter(std::string_view name) const
{
    // Most requests carry no query, and a middleware asks every one of them.
    if (target.find('?') == std::string::npos) return std::nullopt;
    // Parsing accepts only a target that begins with "/"; an absolute URL or a malformed escape
    // reads as no parameter at all.
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return std::nullopt;
    // Decoded keys and values; "+" reads as a space, as forms write it.
    for (auto param : parsed->params()) {
        if (param.key != name) continue;
        // "?a" and "?a=" both give an empty string, which differs from an absent "a"; "?a=1&a=2"
        // gives "1".
        return param.has_value ? std::string(param.value) : std::string{};
    }
    return std::nullopt;
}

// Cookie names compare case-sensitively, unlike field names. With the field value a=1; b="x y" and
// the name b, the first item is skipped, the blank before b is trimmed, and the quotes come off to
// give x y.
std::optional<std::string> Request::cookie(std::string_view name) const
{
    for (const auto& h : headers) {
        if (!equalsIgnoringCase(h.name, "cookie")) continue;
        std::string_view rest = h.value;
        while (!rest.empty()) {
            auto semi = rest.find(';');
            // Without a semicolon, semi is npos and substr takes all that remains; the next line
            // then empties rest, which ends the loop.
            auto item = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
            // Splits at the first "=", so a value may itself contain "=": "t=a=b" gives "a=b".
            auto eq = item.find('=');
            if (eq == std::string_view::npos || item.substr(0, eq) != name) continue;
            auto value = item.substr(eq + 1);
            // At least two characters are needed, or a lone quote would count as both the opening
            // and the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return std::nullopt;
}

std::string_view Request::host() const { return header("host").value_or(std::string_view{}); }

boost::asio::awaitable<std::string> Request::collectBody(std::size_t limit)
{
    // The request does not own the body source, which must outlive the read awaited below.
    if (!body) co_return std::string{};
    co_return co_await body->read(limit);
}

std::string SocketAddress::printed() const
{
    // An IPv6 address contains colons itself, so brackets set it apart from the port: "[::1]:80".
    if (ip.is_v6()) return "[" + ip.to_string() + "]:" + std::to_string(port);
    return ip.to_string() + ":" + std::to_string(port);
}

std::optional<std::string_view> LiveRequestContext::parameter(std::string_view name) const
{
    auto it = parameters.find(name);
    if (it == parameters.end()) return std::nullopt;
    return std::string_view(it->second);
}

OpenFile::~OpenFile()
{
    // Whoever shares the file keeps the descriptor open; it closes with the last owner. A negative
    // descriptor counts as none.
    if (fd_ >= 0) ::close(fd_);
}

std::size_t OpenFile::readAt(char* data, std::size_t size, std::uint64_t offset) const
{
    std::size_t done = 0;
    while (done < size) {
        // Resumes behind the bytes already read. Asking for 100 bytes at offset 50 of a 120-byte
        // file reads 70, then 0 at the end, and returns 70. An error after some bytes also returns
        // just the count so far, so the caller has to compare it with size.
        const auto n = ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Response& Response::set(std::string_view name, std::string value)
{
    // The new field goes to the end of the list, whatever place the old one had. A field that may
    // repeat, such as Set-Cookie, has to be pushed onto headers directly.
    std::erase_if(headers, [&](const HTTPHeader& h) { return equalsIgnoringCase(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
    return *this;
}

std::optional<std::string_view> Response::header(std::string_view name) const
{
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return std::string_view(h.value);
    return std::nullopt;
}

Response Response::json(std::string body)
{
    Response r(200);
    r.set("Content-Type", "application/json; charset=utf-8");
    r.set("Cache-Control", "no-store");
    r.body = std::move(body);
    return r;
}

Response Response::empty(int status) { return Response(status); }

// The base is initialised before the members, so the text is copied for what() before message is
// moved from. Without a message what() gives the status number, while message_ stays empty, which
// tells errorResponse to send no body.
HTTPError::HTTPError(int status, std::optional<std::string> message, std::vector<HTTPHeader> headers)
    : std::runtime_error(message ? *message : std::to_string(status)), status_(status), message_(std::move(message)),
      headers_(std::move(headers))
{
}

// The phrases are literals, so the view never expires. A status not listed, such as 418, gives
// "Unknown".
std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Content";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: break;
    }
    return "Unknown";
}

Response errorResponse(const HTTPError& error)
{
    Response r(error.status());
    // Appended rather than set, so an error may carry several fields of one name.
    for (const auto& h : error.headers()) r.headers.push_back(h);
    if (error.message()) {
        // Runs after the error's own fields were copied and replaces a Content-Type among them,
        // since the body is JSON here.
        r.set("Content-Type", "application/json; charset=utf-8");
        JSON body = JSON::object();
        body["error"] = JSON{{"message", *error.message()}};
        r.body = jsonText(body);
    }
    return r;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    // Checks each escape before decoding: "%zz" gives none, "a%2Fb" gives "a/b". Since a decoded
    // slash looks like a separator, a path has to be split before its pieces are decoded.
    auto encoded = boost::urls::make_pct_string_view(text);
    if (!encoded) return std::nullopt;
    return encoded->decode();
}

} // namespace kelvane
