#pragma once

// A scriptable session for the server tests: the test sets the status and the sentences,
// emits events, and reads back which calls the server made. Thread safe: the server calls
// it from its connection strands while the test thread scripts it.

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/control/Credentials.hpp"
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
    Task<std::optional<Role>> checkPassword(std::string password) override
    {
        std::lock_guard lock(mutex_);
        co_return credentials::passwordRole(passwords_, password);
    }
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

    // ---- access: passwords, meters, raw audio ----
    void setPasswords(std::string admin, std::string technik)
    {
        std::lock_guard lock(mutex_);
        passwords_.adminPassword = std::move(admin);
        passwords_.technikPassword = std::move(technik);
    }
    // Hands out one PCM stream per subscription; the test feeds it through pcmFeed.
    void setPcmLanguages(std::vector<std::string> languages)
    {
        std::lock_guard lock(mutex_);
        pcmLanguages_ = std::move(languages);
    }
    std::optional<AsyncStream<std::string>::Continuation> pcmFeed(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        auto it = pcmFeeds_.find(id);
        if (it == pcmFeeds_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> pcmUnsubscribed() const
    {
        std::lock_guard lock(mutex_);
        return pcmUnsubscribed_;
    }
    int outputMetering() const
    {
        std::lock_guard lock(mutex_);
        return outputMetering_;
    }
    int outputMeteringCalls() const
    {
        std::lock_guard lock(mutex_);
        return outputMeteringCalls_;
    }
    // Clients whose input meter is held.
    std::vector<std::string> inputMeters() const
    {
        std::lock_guard lock(mutex_);
        return std::vector<std::string>(inputMeters_.begin(), inputMeters_.end());
    }
    std::vector<std::pair<std::string, bool>> inputMeterCalls() const
    {
        std::lock_guard lock(mutex_);
        return inputMeterCalls_;
    }

    Task<std::optional<std::string>> passwordStamp(Role role) override
    {
        std::lock_guard lock(mutex_);
        co_return credentials::passwordStamp(passwords_, role);
    }
    Task<void> setOutputMetering(bool on) override
    {
        std::lock_guard lock(mutex_);
        ++outputMeteringCalls_;
        outputMetering_ = std::max(0, outputMetering_ + (on ? 1 : -1));
        co_return;
    }
    Task<void> setAdminInputMeter(std::string client, bool on) override
    {
        std::lock_guard lock(mutex_);
        inputMeterCalls_.emplace_back(client, on);
        if (on)
            inputMeters_.insert(client);
        else
            inputMeters_.erase(client);
        co_return;
    }
    Task<std::optional<PcmSubscription>> pcmSubscribe(std::string language) override
    {
        std::lock_guard lock(mutex_);
        if (std::find(pcmLanguages_.begin(), pcmLanguages_.end(), language) == pcmLanguages_.end())
            co_return std::nullopt;
        auto [stream, feed] = AsyncStream<std::string>::makeStream(AsyncStream<std::string>::Buffering::newest(200));
        const std::string id = "00000000-0000-4000-8000-" + std::string(12 - std::to_string(nextPcm_).size(), '0') +
                               std::to_string(nextPcm_);
        ++nextPcm_;
        pcmFeeds_.emplace(id, std::move(feed));
        co_return PcmSubscription{id, std::move(stream)};
    }
    Task<void> pcmUnsubscribe(std::string, std::string id) override
    {
        std::optional<AsyncStream<std::string>::Continuation> feed;
        {
            std::lock_guard lock(mutex_);
            pcmUnsubscribed_.push_back(id);
            if (auto it = pcmFeeds_.find(id); it != pcmFeeds_.end()) {
                feed = std::move(it->second);
                pcmFeeds_.erase(it);
            }
        }
        if (feed) feed->finish();
        co_return;
    }

    // ---- interface outputs ----
    // The document both operations answer; a set failure makes the change fail with it.
    void setInterfaceDocument(std::string document)
    {
        std::lock_guard lock(mutex_);
        interfaceDocument_ = std::move(document);
    }
    void failInterfaceChanges(std::optional<ControllerError> error)
    {
        std::lock_guard lock(mutex_);
        interfaceFailure_ = std::move(error);
    }
    std::vector<std::string> interfaceChanges() const
    {
        std::lock_guard lock(mutex_);
        return interfaceChanges_;
    }
    Task<Bytes> interfaceOutputJSON() override
    {
        std::lock_guard lock(mutex_);
        co_return interfaceDocument_;
    }
    Task<Bytes> setInterfaceOutput(Bytes json) override
    {
        std::unique_lock lock(mutex_);
        interfaceChanges_.push_back(std::move(json));
        if (auto failure = interfaceFailure_) {
            lock.unlock();
            throw *failure;
        }
        co_return interfaceDocument_;
    }

private:
    std::string interfaceDocument_ = "{}";
    std::optional<ControllerError> interfaceFailure_;
    std::vector<std::string> interfaceChanges_;
    AppSettings passwords_ = [] {
        AppSettings s;
        s.adminPassword.clear();
        return s;
    }();
    std::vector<std::string> pcmLanguages_;
    std::map<std::string, AsyncStream<std::string>::Continuation> pcmFeeds_;
    std::vector<std::string> pcmUnsubscribed_;
    int nextPcm_ = 1;
    int outputMetering_ = 0;
    int outputMeteringCalls_ = 0;
    std::set<std::string> inputMeters_;
    std::vector<std::pair<std::string, bool>> inputMeterCalls_;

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
