#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class HTTPClient;

// The voices of the ElevenLabs account, as the admin page offers them.
namespace ElevenLabsVoices {

using Voice = std::map<std::string, std::string>;

// Each voice of a v1/voices answer as {"id", "name", "category", "gender"} (texts, empty
// when the answer lacks them), in the answer's order; empty for anything else.
std::vector<Voice> parse(std::string_view body);

// GET v1/voices below `baseURL` with the key. Never fails: without a key, on a refused
// request or an unreadable answer the list is empty.
boost::asio::awaitable<std::vector<Voice>> list(const HTTPClient& client, std::string baseURL,
                                                std::optional<std::string> apiKey);

} // namespace ElevenLabsVoices

} // namespace kelvane
