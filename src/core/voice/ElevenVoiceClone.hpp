#pragma once

// Instant voice clones in the operator's ElevenLabs account: create one from a WAV sample,
// delete one, read the voice slots. One HTTP request per operation; every failure is a
// Failure with a short code, a German operator text and a diagnostic status.
// KELVANELIVE_FAKE_ELEVEN_CLONE switches to a stand-in that sends nothing ("fehler:NAME"
// simulates an error reply).
//
// Thread safety: an immutable value; the HTTP client is shared state of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class HTTPClient;
struct HTTPRequest;
struct HTTPResponse;

class ElevenVoiceClone {
public:
    class Failure : public std::runtime_error {
    public:
        Failure(std::string code, std::string message, std::string status = {});
        const std::string& code() const noexcept { return code_; }
        const std::string& message() const noexcept { return message_; }
        const std::string& status() const noexcept { return status_; }
        bool operator==(const Failure& o) const
        {
            return code_ == o.code_ && message_ == o.message_ && status_ == o.status_;
        }

    private:
        std::string code_;
        std::string message_;
        std::string status_;
    };

    static constexpr std::string_view websiteHost = "elevenlabs.io";
    static const std::string& permissionHint();
    // KELVANELIVE_FAKE_ELEVEN_CLONE when set (also empty).
    static std::optional<std::string> fake();

    ElevenVoiceClone(std::optional<std::string> apiKey, std::string baseURL,
                     std::shared_ptr<const HTTPClient> client = nullptr);

    boost::asio::awaitable<std::string> add(std::string name, std::string description,
                                            std::map<std::string, std::string> labels, std::string wav) const;
    boost::asio::awaitable<void> remove(std::string voiceID) const;
    // (used, limit), or none when they cannot be learnt.
    boost::asio::awaitable<std::optional<std::pair<std::int64_t, std::int64_t>>> voiceSlots() const;

    // None for 200 to 299.
    static std::optional<Failure> failure(int status, std::string_view body);
    static std::string multipart(const std::string& name, const std::string& description,
                                 const std::map<std::string, std::string>& labels, std::string_view file,
                                 const std::string& fileName, const std::string& mime, const std::string& boundary);

private:
    std::string url(std::string_view path) const;
    // The account's answer, whatever its status; no answer at all is a "network" failure.
    boost::asio::awaitable<HTTPResponse> send(const HTTPRequest& request) const;

    std::optional<std::string> apiKey_;
    std::string baseURL_;
    std::shared_ptr<const HTTPClient> client_;
    // The fake switch as it was when the client was made.
    std::optional<std::string> fake_;
};

} // namespace kelvane
