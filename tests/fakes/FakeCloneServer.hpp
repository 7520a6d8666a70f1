#pragma once

// The local voice-clone server on 127.0.0.1: POST /synthesize with {"text","lang","voice_id"}
// answers a WAV. What it answers is scripted per request (a status, a body, a hang); without a
// script it answers a mono 16-bit WAV of `samples` samples of `value` at 22 050 Hz.
//
// Every member may be called from any thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

class FakeCloneServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds hang{0};
    };

    FakeCloneServer()
    {
        server_.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }

    std::string baseURL() const { return server_.url("/"); }
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    void script(std::vector<Reply> replies)
    {
        std::lock_guard lock(mutex_);
        for (auto& r : replies) script_.push_back(std::move(r));
    }

    // A RIFF/WAVE file: `fmt` (16 bytes of fields unless `fmtBytes` says otherwise) and data,
    // with optional chunks before them.
    static std::string wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           const std::vector<std::int16_t>& samples, bool dataFirst = false,
                           std::string extraChunk = {})
    {
        auto le = [](std::string& out, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        std::string fmt = "fmt ";
        le(fmt, 16, 4);
        le(fmt, format, 2);
        le(fmt, channels, 2);
        le(fmt, rate, 4);
        le(fmt, rate * channels * bits / 8, 4);
        le(fmt, channels * bits / 8, 2);
        le(fmt, bits, 2);
        std::string data = "data";
        le(data, static_cast<std::uint32_t>(samples.size() * 2), 4);
        for (auto s : samples) le(data, static_cast<std::uint16_t>(s), 2);
        std::string body = "WAVE" + extraChunk + (dataFirst ? data + fmt : fmt + data);
        std::string out = "RIFF";
        le(out, static_cast<std::uint32_t>(body.size()), 4);
        return out + body;
    }

    std::size_t samples = 2205;
    std::int16_t value = 700;

private:
    FakeResponse answer(const RecordedRequest& r)
    {
        std::lock_guard lock(mutex_);
        if (r.method != "POST" || r.target != "/synthesize") return {.status = 404};
        if (!script_.empty()) {
            Reply next = script_.front();
            script_.pop_front();
            return {.status = next.status, .body = next.body, .delayBeforeHeaders = next.hang};
        }
        return {.status = 200,
                .headers = {{"content-type", "audio/wav"}},
                .body = wav(1, 1, 22050, 16, std::vector<std::int16_t>(samples, value))};
    }

    mutable std::mutex mutex_;
    std::deque<Reply> script_;
    FakeHTTPServer server_;
};

} // namespace kelvane::test
