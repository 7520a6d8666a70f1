// The body of POST /mcp as an assistant with the admin token sends it, through the real
// route, its body reader and the JSON-RPC dispatch down to the tools, against the scripted
// session: initialize, tools/list and tools/call with any arguments. Every message is
// answered 200 (a result, an error object or a tool's failure), 202 (a notification) or 400
// (no JSON, a batch); never with a server error, and every answer with a body is one
// JSON-RPC object, which carries a number id as the message wrote it.

#include <string>

#include "FuzzServer.hpp"
#include "FuzzSupport.hpp"
#include "core/util/JSON.hpp"
#include "server/mcp/MCP.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzz::text(data, size);
    std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ";
    request += fuzz::adminToken;
    request += "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n"
               "Connection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    std::string reply;
    fuzz::exchange(request, {}, &reply);

    fuzz::check(reply.starts_with("HTTP/1.1 "), "no answer to a message");
    const std::string status = reply.substr(9, 3);
    fuzz::check(status == "200" || status == "202" || status == "400", "a message was answered outside 200, 202, 400");
    const auto end = reply.find("\r\n\r\n");
    fuzz::check(end != std::string::npos, "an answer without its end of head");
    const std::string_view answer = std::string_view(reply).substr(end + 4);
    if (status == "202") {
        fuzz::check(answer.empty(), "a notification was answered with a body");
        return 0;
    }
    const JSON parsed = JSON::parse(answer, nullptr, false);
    fuzz::check(parsed.is_object() && parsed.value("jsonrpc", "") == "2.0", "an answer is no JSON-RPC object");
    fuzz::check(parsed.contains("result") != parsed.contains("error"),
                "an answer has neither or both result and error");
    // A number id no double holds as written comes back as written.
    if (const auto written = MCP::idText(body); written && status == "200") {
        const bool asSent = answer.find("\"id\":" + *written + ",") != std::string_view::npos ||
                            answer.find("\"id\":" + *written + "}") != std::string_view::npos;
        fuzz::check(asSent, "an id came back changed");
    }
    return 0;
}
