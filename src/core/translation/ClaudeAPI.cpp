#include "core/translation/ClaudeAPI.hpp"

#include <stdexcept>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::int64_t count(const JSON& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    try {
        return json::decode<std::int64_t>(*it);
    } catch (const DecodeError&) {
        return 0;
    }
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

std::string ClaudeAPI::endpoint(std::string_view baseURL, std::string_view path, std::string_view query)
{
    auto parsed = boost::urls::parse_absolute_uri(baseURL);
    if (!parsed) throw std::invalid_argument("keine gültige Adresse: " + std::string(baseURL));
    boost::urls::url url(*parsed);
    const auto path0 = url.encoded_path();
    std::string joined(path0.data(), path0.size());
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += path;
    url.set_encoded_path(joined);
    if (!query.empty()) url.set_encoded_query(query);
    const auto buffer = url.buffer();
    return std::string(buffer.data(), buffer.size());
}

HTTPRequest ClaudeAPI::messagesRequest(std::string_view baseURL, std::string key, std::string body,
                                       std::chrono::seconds timeout)
{
    HTTPRequest request;
    request.method = "POST";
    request.url = endpoint(baseURL, messagesPath);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("x-api-key", std::move(key));
    request.headers.add("anthropic-version", std::string(messagesVersion));
    request.body = std::move(body);
    request.connectTimeout = timeout;
    request.idleTimeout = timeout;
    return request;
}

std::optional<JSON> ClaudeAPI::leastThinking(std::string_view model)
{
    if (startsWith(model, "claude-haiku")) return JSON{{"type", "disabled"}};
    if (startsWith(model, "claude-sonnet-5-5")) return JSON{{"type", "between_tools"}};
    return std::nullopt;
}

JSON ClaudeAPI::translationBody(std::string_view model, int maxTokens, std::string_view stableSystem,
                                std::string_view volatileSystem, std::string_view text)
{
    JSON body{
        {"model", std::string(model)},
        {"max_tokens", maxTokens},
        {"stream", true},
        {"output_config", {{"effort", "low"}}},
        {"system",
         JSON::array({
             {{"type", "text"}, {"text", std::string(stableSystem)}, {"cache_control", {{"type", "ephemeral"}}}},
             {{"type", "text"}, {"text", std::string(volatileSystem)}},
         })},
        {"messages", JSON::array({{{"role", "user"}, {"content", std::string(text)}}})},
    };
    if (startsWith(model, "claude-sonnet-5-5")) body["thinking"] = {{"type", "between_tools"}};
    return body;
}

JSON ClaudeAPI::pronunciationBody(std::string_view model, int maxTokens, std::string_view system, std::string_view user,
                                  const JSON& schema)
{
    JSON body{
        {"model", std::string(model)},
        {"max_tokens", maxTokens},
        {"output_config", {{"effort", "low"}, {"format", {{"type", "json_schema"}, {"schema", schema}}}}},
        {"system", std::string(system)},
        {"messages", JSON::array({{{"role", "user"}, {"content", std::string(user)}}})},
    };
    if (auto thinking = leastThinking(model)) body["thinking"] = std::move(*thinking);
    return body;
}

namespace {

JSON cachedSystem(std::string_view stable)
{
    return JSON::array({{{"type", "text"}, {"text", std::string(stable)}, {"cache_control", {{"type", "ephemeral"}}}}});
}

} // namespace

JSON ClaudeAPI::lookaheadBody(std::string_view model, int maxTokens, std::string_view stable,
                              std::string_view volatileText)
{
    JSON body{
        {"model", std::string(model)},
        {"max_tokens", maxTokens},
        {"output_config", {{"effort", "low"}}},
        {"system", cachedSystem(stable)},
        {"messages", JSON::array({{{"role", "user"}, {"content", std::string(volatileText)}}})},
    };
    if (auto thinking = leastThinking(model)) body["thinking"] = std::move(*thinking);
    return body;
}

JSON ClaudeAPI::cueDirectorBody(std::string_view model, int maxTokens, std::string_view effort, bool denktext,
                                const JSON* schema, std::string_view stable, std::string_view volatileText)
{
    JSON thinking{{"type", "adaptive"}};
    if (denktext) thinking["display"] = "summarized";
    JSON output{{"effort", std::string(effort)}};
    if (schema) output["format"] = {{"type", "json_schema"}, {"schema", *schema}};
    return JSON{
        {"model", std::string(model)},
        {"max_tokens", maxTokens},
        {"thinking", thinking},
        {"output_config", output},
        {"system", cachedSystem(stable)},
        {"messages", JSON::array({{{"role", "user"}, {"content", std::string(volatileText)}}})},
    };
}

TokenUsage ClaudeAPI::usage(const JSON& usage)
{
    return TokenUsage{count(usage, "input_tokens"), count(usage, "output_tokens"),
                      count(usage, "cache_read_input_tokens"), count(usage, "cache_creation_input_tokens")};
}

} // namespace kelvane
