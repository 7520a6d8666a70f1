#pragma once

// A scriptable session for the server tests: the test sets the status and the sentences,
// emits events, and reads back which calls the server made. Thread safe: the server calls
// it from its connection strands while the test thread scripts it.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/control/LiveSessionController.hpp"

namespace kelvane {

class FakeLiveSessionController final : public LiveSessionController {
public:
    struct Heartbeat {
        std::string language;
        std::string client;
        bool admin = false;
    };

    // ---- scripting ----
    void setStatus(SessionInfo status)
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(status);
    }
    void setSentences(std::vector<Sentence> sentences)
    {
        std::lock_guard lock(mutex_);
        sentences_ = std::move(sentences);
    }
    void setTokens(std::map<std::string, Role> tokens)
    {
        std::lock_guard lock(mutex_);
        tokens_ = std::move(tokens);
    }
    void setPreviewAudio(std::string id, std::string bytes)
    {
        std::lock_guard lock(mutex_);
        previews_[std::move(id)] = std::move(bytes);
    }
    // Hands the event to every open stream, as the live session does.
    void emit(const PipelineEvent& event)
    {
        std::vector<AsyncStream<PipelineEvent>::Continuation> feeds;
        {
            std::lock_guard lock(mutex_);
            feeds = feeds_;
        }
        for (auto& f : feeds) f.yield(event);
    }

    // ---- observation ----
    std::map<std::string, int> readers() const
    {
        std::lock_guard lock(mutex_);
        return readers_;
    }
    std::vector<Heartbeat> heartbeats() const
    {
        std::lock_guard lock(mutex_);
        return heartbeats_;
    }
    int statusCalls() const
    {
        std::lock_guard lock(mutex_);
        return statusCalls_;
    }
    std::size_t eventStreams() const
    {
        std::lock_guard lock(mutex_);
        return feeds_.size();
    }

    // ---- the interface ----
    Task<SessionInfo> status() override
    {
        std::lock_guard lock(mutex_);
        ++statusCalls_;
        co_return status_;
    }
    Task<StatusWithLog> statusWithLog() override
    {
        std::lock_guard lock(mutex_);
        co_return StatusWithLog{status_, log_};
    }
    AsyncStream<PipelineEvent> events() override
    {
        auto [stream, feed] = AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::newest(1000));
        std::lock_guard lock(mutex_);
        feeds_.push_back(std::move(feed));
        return std::move(stream);
    }
    Task<std::vector<Sentence>> sentences(std::int64_t since, std::int64_t limit) override
    {
        std::lock_guard lock(mutex_);
        std::vector<Sentence> out;
        for (const auto& s : sentences_)
            if (s.seq > since) out.push_back(s);
        const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
        if (out.size() > keep) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(keep));
        co_return out;
    }
    Task<void> start() override { co_return; }
    Task<void> pause() override { co_return; }
    Task<void> resume() override { co_return; }
    Task<void> stop() override { co_return; }
    Task<void> setScene(Scene) override { co_return; }
    Task<void> setSourceLanguage(SourceLanguage) override { co_return; }
    Task<void> setLanguage(std::string, bool) override { co_return; }
    Task<void> setRecording(bool) override { co_return; }
    Task<void> setHints(std::string) override { co_return; }
    Task<void> clientConnected(std::string language, bool) override
    {
        std::lock_guard lock(mutex_);
        ++readers_[language];
        co_return;
    }
    Task<void> clientDisconnected(std::string language, bool) override
    {
        std::lock_guard lock(mutex_);
        auto& n = readers_[language];
        n = std::max(0, n - 1);
        co_return;
    }
    Task<void> audioHeartbeat(std::string language, std::string client) override
    {
        std::lock_guard lock(mutex_);
        heartbeats_.push_back({std::move(language), std::move(client), false});
        co_return;
    }
    Task<void> adminAudioHeartbeat(std::string language, std::string client) override
    {
        std::lock_guard lock(mutex_);
        heartbeats_.push_back({std::move(language), std::move(client), true});
        co_return;
    }
    Task<Bytes> settingsJSON() override { co_return "{}"; }
    Task<Bytes> updateSettings(Bytes json) override { co_return json; }
    Task<std::vector<GlossaryEntry>> glossary() override { co_return std::vector<GlossaryEntry>{}; }
    Task<void> setGlossary(std::vector<GlossaryEntry>) override { co_return; }
    Task<std::optional<Role>> checkPassword(std::string) override { co_return std::nullopt; }
    Task<std::optional<Role>> checkToken(std::string token) override
    {
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(token);
        co_return it == tokens_.end() ? std::nullopt : std::optional<Role>(it->second);
    }
    Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id) override
    {
        std::lock_guard lock(mutex_);
        auto it = previews_.find(id);
        co_return it == previews_.end() ? std::nullopt : std::optional<Bytes>(it->second);
    }

private:
    mutable std::mutex mutex_;
    SessionInfo status_;
    std::vector<LogLine> log_;
    std::vector<Sentence> sentences_;
    std::vector<AsyncStream<PipelineEvent>::Continuation> feeds_;
    std::map<std::string, int> readers_;
    std::vector<Heartbeat> heartbeats_;
    std::map<std::string, Role> tokens_;
    std::map<std::string, std::string> previews_;
    int statusCalls_ = 0;
};

} // namespace kelvane
