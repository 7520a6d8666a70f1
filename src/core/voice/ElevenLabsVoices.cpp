/*
 * Fetches the account's voice list over HTTP and turns the JSON reply into flat text maps. The
 * request half hands the reply body to the parsing half, which does no I/O of its own. Both report
 * trouble as an empty list, so a caller can't tell a failed request from an account without
 * voices.
 */
#include "core/voice/ElevenLabsVoices.hpp"

#include "core/http/HTTPClient.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::vector<ElevenLabsVoices::Voice> ElevenLabsVoices::parse(std::string_view body)
{
    std::vector<Voice> out;
    JSON answer;
    try {
        answer = json::parse(body);
    } catch (const std::exception&) {
        return out;
    }
    if (!answer.is_object()) return out;
    auto voices = answer.find("voices");
    if (voices == answer.end() || !voices->is_array()) return out;
    for (const auto& v : *voices) {
        // A malformed entry is skipped alone and its neighbours stay. An object without voice_id
        // is kept, with an empty id.
        if (!v.is_object()) continue;
        auto textOf = [](const JSON& object, std::string_view key) {
            return json::lenient<std::string>(object, key, "");
        };
        std::string gender;
        if (auto labels = v.find("labels"); labels != v.end()) gender = textOf(*labels, "gender");
        out.push_back(Voice{{"id", textOf(v, "voice_id")},
                            {"name", textOf(v, "name")},
                            {"category", textOf(v, "category")},
                            {"gender", gender}});
    }
    return out;
}

// The client is held by reference across the suspension, so it must outlive the awaited call.
boost::asio::awaitable<std::vector<ElevenLabsVoices::Voice>> ElevenLabsVoices::list(const HTTPClient& client,
                                                                                    std::string baseURL,
                                                                                    std::optional<std::string> apiKey)
{
    if (!apiKey || apiKey->empty()) co_return std::vector<Voice>{};
    if (baseURL.empty() || baseURL.back() != '/') baseURL += '/';
    HTTPRequest request;
    request.url = baseURL + "v1/voices";
    request.headers.add("xi-api-key", *apiKey);
    request.headers.add("accept", "application/json");
    try {
        auto response = co_await client.fetch(request, 4 * 1024 * 1024);
        // A reply cut at the 4 MiB cap is dropped whole, as its JSON would be incomplete.
        if (response.status != 200 || response.truncated) co_return std::vector<Voice>{};
        co_return parse(response.body);
    } catch (const std::exception&) {
        co_return std::vector<Voice>{};
    }
}

} // namespace kelvane
