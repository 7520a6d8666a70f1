#pragma once

// ElevenLabs on 127.0.0.1: POST /v1/text-to-speech/{voice}?output_format=pcm_24000 answers raw
// s16le mono (`samplesPerCharacter` samples of `sampleValue` per byte of text), GET /v1/voices
// the account's voices, GET /v1/voices/{id} one voice, GET /v1/user/subscription the account.
// A wrong or missing "xi-api-key" gets 401 as the service gives it. Failures are scripted per
// speech request: a status to answer, or a hang longer than the client's time-out.
//
//   FakeElevenLabsServer eleven;                // key "eleven-test"
//   eleven.failNext({500, 500});                // the next two speech requests fail
//   options.baseURL = eleven.baseURL();
//
// Every member may be called from any thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

class FakeElevenLabsServer {
public:
    static constexpr const char* key = "eleven-test";

    FakeElevenLabsServer()
    {
        server_.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }

    std::string baseURL() const { return server_.url("/"); }
    FakeHTTPServer& http() { return server_; }

    // Speech requests answered with these statuses (0: hang for `hang`), in order.
    void failNext(std::vector<int> statuses)
    {
        std::lock_guard lock(mutex_);
        for (int s : statuses) failures_.push_back(s);
    }
    void setVoices(JSON voices)
    {
        std::lock_guard lock(mutex_);
        voices_ = std::move(voices);
    }
    void setSubscription(int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        subscriptionStatus_ = status;
        subscriptionBody_ = std::move(body);
    }
    void setSpeechBody(std::string body)
    {
        std::lock_guard lock(mutex_);
        speechBody_ = std::move(body);
    }

    std::vector<RecordedRequest> speechRequests() const { return matching("/v1/text-to-speech/"); }
    std::vector<RecordedRequest> voiceListRequests() const { return matching("/v1/voices"); }

    int samplesPerCharacter = 100;
    std::int16_t sampleValue = 1000;
    std::chrono::milliseconds hang{3000};

private:
    std::vector<RecordedRequest> matching(const std::string& prefix) const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server_.requests())
            if (r.target.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }

    FakeResponse answer(const RecordedRequest& r)
    {
        if (r.header("xi-api-key") != key) return {.status = 401, .body = R"({"detail":{"status":"invalid_api_key"}})"};
        std::lock_guard lock(mutex_);
        const std::string& t = r.target;
        if (r.method == "POST" && t.rfind("/v1/text-to-speech/", 0) == 0) {
            if (!failures_.empty()) {
                const int status = failures_.front();
                failures_.pop_front();
                if (status == 0) return {.status = 200, .body = std::string(2, '\0'), .delayBeforeHeaders = hang};
                return {.status = status, .body = R"({"detail":"scripted"})"};
            }
            if (t.find("?output_format=pcm_24000") == std::string::npos) return {.status = 400};
            if (speechBody_) return {.status = 200, .body = *speechBody_};
            JSON body = JSON::parse(r.body, nullptr, false);
            const std::string text = body.is_object() ? body.value("text", "") : "";
            std::string pcm;
            for (std::size_t i = 0; i < text.size() * static_cast<std::size_t>(samplesPerCharacter); ++i) {
                pcm.push_back(static_cast<char>(sampleValue & 0xFF));
                pcm.push_back(static_cast<char>((sampleValue >> 8) & 0xFF));
            }
            return {.status = 200, .headers = {{"content-type", "application/octet-stream"}}, .body = pcm};
        }
        if (r.method == "GET" && t == "/v1/voices") return {.status = 200, .body = JSON{{"voices", voices_}}.dump()};
        if (r.method == "GET" && t.rfind("/v1/voices/", 0) == 0) {
            const std::string id = t.substr(11);
            for (const auto& v : voices_)
                if (v.value("voice_id", "") == id) return {.status = 200, .body = v.dump()};
            return {.status = 404};
        }
        if (r.method == "GET" && t == "/v1/user/subscription")
            return {.status = subscriptionStatus_, .body = subscriptionBody_};
        return {.status = 404};
    }

    mutable std::mutex mutex_;
    std::deque<int> failures_;
    JSON voices_ = JSON::array({
        {{"voice_id", "anna1"}, {"name", "Anna"}, {"category", "premade"}, {"labels", {{"gender", "female"}}}},
        {{"voice_id", "bert2"}, {"name", "Bert"}, {"category", "premade"}, {"labels", {{"gender", "male"}}}},
    });
    int subscriptionStatus_ = 200;
    std::string subscriptionBody_ =
        R"({"character_count":1200,"character_limit":100000,"next_character_count_reset_unix":1767225600,"tier":"creator"})";
    std::optional<std::string> speechBody_;
    // Declared last: its thread calls answer() until it is destroyed, before the fields above.
    FakeHTTPServer server_;
};

} // namespace kelvane::test
