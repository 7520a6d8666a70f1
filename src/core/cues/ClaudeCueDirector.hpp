#pragma once

// The director on the Anthropic Messages API: structured output in the director's schema,
// adaptive thinking with the settings' effort (its summary when the reasoning text is wanted),
// the stable prompt as a cached system block, at most 8000 output tokens and 30 s.
//
// Configure before sharing; concurrent calls share only the HTTP client and the key provider.

#include <chrono>
#include <string>

#include "core/cues/ClaudeExchange.hpp"
#include "core/cues/CueDirectorClient.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class ClaudeCueDirector final : public CueDirectorClient {
public:
    using KeyProvider = ClaudeExchange::KeyProvider;
    static constexpr std::size_t errorExcerpt = 300;

    ClaudeCueDirector(std::string model, std::string effort, bool denktext, std::string baseURL,
                      KeyProvider apiKeyProvider, HTTPClient session);

    std::string name() const override { return "Claude (Regie)"; }
    bool isAvailable() const override;
    // A cut-off answer is repaired and marked; an answer without a readable plan is
    // CueDirectorPlan::leer with its cost and text.
    boost::asio::awaitable<CueDirectorPlan> think(CueDirectorRequest request) override;

    JSON body(const CueDirectorRequest& request) const;

    std::string model;
    std::string effort;
    bool denktext = true;
    std::string baseURL;
    KeyProvider apiKeyProvider;
    HTTPClient session;
    int maxTokens = ClaudeAPI::cueDirectorMaxTokens;
    std::chrono::milliseconds timeout = ClaudeAPI::cueDirectorTimeout;
    bool structured = true;
};

} // namespace kelvane
