#pragma once

// Everything this system fixes about the Anthropic Messages API, in one place: the address,
// the paths, the version headers, the model names and the body fields of each call. The
// clients (translator, pronunciation advisor, key test) build their requests only here.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/HTTPClient.hpp"
#include "core/records/TokenUsage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ClaudeAPI {
    // The service's root; every path is appended to it.
    static constexpr std::string_view defaultBaseURL = "https://api.anthropic.com";
    static constexpr std::string_view messagesPath = "v1/messages";
    static constexpr std::string_view modelsPath = "v1/models";
    static constexpr std::string_view modelsQuery = "limit=1";
    static constexpr std::string_view messagesVersion = "2026-10-21";
    // The key test asks the model list with the older version.
    static constexpr std::string_view modelsVersion = "2023-06-01";

    static constexpr std::string_view defaultModel = "claude-sonnet-5-5";
    static constexpr std::chrono::seconds translationTimeout{60};
    static constexpr std::chrono::seconds pronunciationTimeout{20};
    static constexpr int translationMaxTokens = 1024;
    static constexpr int pronunciationMaxTokens = 600;
    static constexpr std::chrono::seconds lookaheadTimeout{6};
    static constexpr std::chrono::seconds cueDirectorTimeout{30};
    static constexpr int lookaheadMaxTokens = 400;
    static constexpr int cueDirectorMaxTokens = 8000;

    // `baseURL` with `path` appended as further path segments (and `query`, when given).
    // Throws std::invalid_argument when `baseURL` is no absolute URL.
    static std::string endpoint(std::string_view baseURL, std::string_view path, std::string_view query = {});

    // POST of `body` to the messages path with the key and version headers; the time-out
    // bounds connecting and every wait for the answer.
    static HTTPRequest messagesRequest(std::string_view baseURL, std::string key, std::string body,
                                       std::chrono::seconds timeout);

    // The least thinking the model takes, for the paths that must answer at once: "disabled"
    // for haiku, "between_tools" for Sonnet 5.5 (which refuses "disabled"); none for a model
    // whose thinking cannot be lowered (opus), which then thinks adaptively.
    static std::optional<JSON> leastThinking(std::string_view model);

    // The streamed translation: the stable block is marked for the service's prompt cache.
    static JSON translationBody(std::string_view model, int maxTokens, std::string_view stableSystem,
                                std::string_view volatileSystem, std::string_view text);
    // The whole-answer pronunciation request with its answer schema.
    static JSON pronunciationBody(std::string_view model, int maxTokens, std::string_view system, std::string_view user,
                                  const JSON& schema);

    // The cue look-ahead: the stable text as a cached system block, thinking off for haiku and
    // between tools for sonnet, the answer format set by the prompt alone.
    static JSON lookaheadBody(std::string_view model, int maxTokens, std::string_view stable,
                              std::string_view volatileText);
    // The director: adaptive thinking (summarized when its text is wanted), the effort, and with
    // `schema` the structured answer.
    static JSON cueDirectorBody(std::string_view model, int maxTokens, std::string_view effort, bool denktext,
                                const JSON* schema, std::string_view stable, std::string_view volatileText);

    // The counts of an answer's "usage" object; a count that is absent or no integer is 0.
    static TokenUsage usage(const JSON& usage);

    ClaudeAPI() = delete;
};

} // namespace kelvane
