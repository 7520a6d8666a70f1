/*
 * Plays the speech service for a client under test by installing answer() as the handler of an
 * embedded HTTP server. A request is checked for the key first, then matched by method and path
 * against scripted failures and the in-memory voice list, which cloning extends and deleting
 * shrinks. The setters and answer() share one mutex, because answer() runs on the server's thread.
 * Afterwards the test reads back what was sent from the server's own record of requests.
 */
#pragma once

// ElevenLabs on 127.0.0.1: POST /v1/text-to-speech/{voice}?output_format=pcm_24000 answers raw
// s16le mono (`samplesPerCharacter` samples of `sampleValue` per byte of text), GET /v1/voices
// the account's voices, GET /v1/voices/{id} one voice, GET /v1/user/subscription the account,
// POST /v1/voices/add an instant clone from a multipart body (its parts kept in order, the
// boundary taken from the Content-Type as the service does), DELETE /v1/voices/{id} a voice
// (404 for one the account does not have).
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
        // With a handler set, the server passes over its queue, so responses enqueued through
        // http() are not used.
        server_.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }

    std::string baseURL() const { return server_.url("/"); }
    FakeHTTPServer& http() { return server_; }

    // Speech requests answered with these statuses (0: hang for `hang`), in order.
    void failNext(std::vector<int> statuses)
    {
        std::lock_guard lock(mutex_);
        // Appends, so calls add up: failNext({500}) and then failNext({0}) fail one speech request
        // and hang the next.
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
        // Stays in force for later speech requests, and an empty string counts as set too;
        // scripted failures still go first.
        speechBody_ = std::move(body);
    }

    // The next clone upload is answered with this status and body instead.
    void failNextClone(int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        cloneFailures_.emplace_back(status, std::move(body));
    }

    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string body;
    };
    // The parts of a multipart body in their order; empty when it is no well-formed body of
    // that boundary.
    static std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary)
    {
        std::vector<Part> parts;
        const std::string dash = "--" + boundary;
        std::size_t at = 0;
        // The body must open with the boundary line. For boundary "b" the dash string is "--b" and
        // the first headers start at 3 + 2 = 5.
        if (body.compare(0, dash.size() + 2, dash + "\r\n") != 0) return {};
        at = dash.size() + 2;
        while (true) {
            const std::size_t headerEnd = body.find("\r\n\r\n", at);
            if (headerEnd == std::string::npos) return {};
            Part part;
            const std::string headers = body.substr(at, headerEnd - at);
            // Takes the text between the quotes after the key, or nothing when the key is absent.
            // It stops at the first match, and "filename=" contains "name=", so the plain name has
            // to come first in the headers.
            auto quoted = [&](const std::string& key) {
                const std::size_t k = headers.find(key + "=\"");
                if (k == std::string::npos) return std::string();
                const std::size_t start = k + key.size() + 2;
                return headers.substr(start, headers.find('"', start) - start);
            };
            part.name = quoted("name");
            part.fileName = quoted("filename");
            // 14 is the length of "Content-Type: ". When this is the last header no line end
            // follows it, the computed length becomes huge and substr cuts it to the rest.
            if (const std::size_t c = headers.find("Content-Type: "); c != std::string::npos)
                part.contentType = headers.substr(c + 14, headers.find("\r\n", c) - c - 14);
            const std::size_t bodyStart = headerEnd + 4;
            // The line break before the boundary belongs to the delimiter, so it is searched for
            // together with it and stays out of the part's body; line breaks inside a file are
            // kept.
            const std::size_t next = body.find("\r\n" + dash, bodyStart);
            if (next == std::string::npos) return {};
            part.body = body.substr(bodyStart, next - bodyStart);
            parts.push_back(std::move(part));
            at = next + 2 + dash.size();
            // Two dashes and a line end that exactly finish the body mark the end; anything after
            // them, or a missing final line end, makes the whole result empty.
            if (body.compare(at, 4, "--\r\n") == 0 && at + 4 == body.size()) return parts;
            if (body.compare(at, 2, "\r\n") != 0) return {};
            at += 2;
        }
    }

    std::vector<RecordedRequest> cloneRequests() const { return matching("/v1/voices/add"); }
    std::vector<std::string> deletedVoices() const
    {
        std::lock_guard lock(mutex_);
        return deleted_;
    }

    // Includes requests that got 401 or a scripted failure, since the server records before it
    // asks the handler.
    std::vector<RecordedRequest> speechRequests() const { return matching("/v1/text-to-speech/"); }
    std::vector<RecordedRequest> voiceListRequests() const { return matching("/v1/voices"); }

    int samplesPerCharacter = 100;
    std::int16_t sampleValue = 1000;
    // Must exceed the client's time-out, because a hung request is still answered with 200 after
    // this wait.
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
        // Checked before the failure queues, so a request with a bad key uses up no scripted
        // failure.
        if (r.header("xi-api-key") != key) return {.status = 401, .body = R"({"detail":{"status":"invalid_api_key"}})"};
        std::lock_guard lock(mutex_);
        const std::string& t = r.target;
        if (r.method == "POST" && t.rfind("/v1/text-to-speech/", 0) == 0) {
            if (!failures_.empty()) {
                const int status = failures_.front();
                failures_.pop_front();
                // The wait is a timer in the server, not a sleep under this lock, so other
                // requests go on being answered meanwhile.
                if (status == 0) return {.status = 200, .body = std::string(2, '\0'), .delayBeforeHeaders = hang};
                return {.status = status, .body = R"({"detail":"scripted"})"};
            }
            if (t.find("?output_format=pcm_24000") == std::string::npos) return {.status = 400};
            if (speechBody_) return {.status = 200, .body = *speechBody_};
            // Parses without exceptions: a body that is no JSON gives a discarded value, hence
            // empty text and no samples.
            JSON body = JSON::parse(r.body, nullptr, false);
            const std::string text = body.is_object() ? body.value("text", "") : "";
            std::string pcm;
            for (std::size_t i = 0; i < text.size() * static_cast<std::size_t>(samplesPerCharacter); ++i) {
                // Low byte first: 1000 is 0x03E8 and goes out as E8 03. With 100 samples per byte
                // the text "Hi" gives 200 samples, so 400 bytes.
                pcm.push_back(static_cast<char>(sampleValue & 0xFF));
                pcm.push_back(static_cast<char>((sampleValue >> 8) & 0xFF));
            }
            return {.status = 200, .headers = {{"content-type", "application/octet-stream"}}, .body = pcm};
        }
        if (r.method == "POST" && t == "/v1/voices/add") {
            if (!cloneFailures_.empty()) {
                auto [status, body] = cloneFailures_.front();
                cloneFailures_.pop_front();
                return {.status = status, .body = body};
            }
            const std::string type = r.header("content-type");
            const std::string marker = "multipart/form-data; boundary=";
            if (type.rfind(marker, 0) != 0) return {.status = 400, .body = R"({"detail":"no multipart"})"};
            const auto parts = parseMultipart(r.body, type.substr(marker.size()));
            // The name has to be the first part and the file the last, with more than 44 bytes in
            // it; a lone part cannot be both.
            const bool named = !parts.empty() && parts.front().name == "name" && !parts.front().body.empty();
            const bool file = !parts.empty() && parts.back().name == "files" && parts.back().body.size() > 44;
            if (!named || !file)
                return {.status = 422, .body = R"({"detail":{"status":"invalid","message":"name and files needed"}})"};
            // The counter does not go back on deletion, so ids run klon1, klon2 and are not
            // reused.
            const std::string id = "klon" + std::to_string(++clonesMade_);
            voices_.push_back({{"voice_id", id}, {"name", parts.front().body}, {"category", "cloned"}});
            return {.status = 200, .body = JSON{{"voice_id", id}, {"requires_verification", false}}.dump()};
        }
        if (r.method == "DELETE" && t.rfind("/v1/voices/", 0) == 0) {
            // 11 is the length of "/v1/voices/", so "/v1/voices/anna1" gives "anna1".
            const std::string id = t.substr(11);
            for (auto it = voices_.begin(); it != voices_.end(); ++it) {
                if (it->value("voice_id", "") != id) continue;
                voices_.erase(it);
                deleted_.push_back(id);
                return {.status = 200, .body = R"({"status":"ok"})"};
            }
            return {.status = 404, .body = R"({"detail":{"status":"voice_not_found"}})"};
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
    std::deque<std::pair<int, std::string>> cloneFailures_;
    std::vector<std::string> deleted_;
    int clonesMade_ = 0;
    JSON voices_ = JSON::array({
        {{"voice_id", "anna1"}, {"name", "Anna"}, {"category", "premade"}, {"labels", {{"gender", "female"}}}},
        {{"voice_id", "bert2"}, {"name", "Bert"}, {"category", "premade"}, {"labels", {{"gender", "male"}}}},
    });
    int subscriptionStatus_ = 200;
    std::string subscriptionBody_ =
        R"({"character_count":1200,"character_limit":100000,"next_character_count_reset_unix":1767225600,"tier":"creator","voice_slots_used":3,"voice_limit":30})";
    std::optional<std::string> speechBody_;
    // Declared last: its thread calls answer() until it is destroyed, before the fields above.
    FakeHTTPServer server_;
};

} // namespace kelvane::test
