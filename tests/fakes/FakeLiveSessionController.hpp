#pragma once

// A scriptable session for the server tests: the test sets the status and the sentences,
// emits events, and reads back which calls the server made. Thread safe: the server calls
// it from its connection strands while the test thread scripts it.

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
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

    // ---- voices, audio tools, test files, costs, pronunciation ----
    // What an operation answers (its JSON, or the test recording's location as text) and how
    // it fails; every call is noted with its arguments as text.
    void setOpReply(std::string op, std::string reply)
    {
        std::lock_guard lock(mutex_);
        opReplies_[std::move(op)] = std::move(reply);
    }
    void setOpFailure(std::string op, std::exception_ptr failure)
    {
        std::lock_guard lock(mutex_);
        opFailures_[std::move(op)] = std::move(failure);
    }
    void setTestPlayer(std::optional<TestPlayerStatus> player)
    {
        std::lock_guard lock(mutex_);
        testPlayer_ = std::move(player);
    }
    void setTestMedia(std::string id, TestFileMedia media)
    {
        std::lock_guard lock(mutex_);
        testMedia_[std::move(id)] = std::move(media);
    }
    struct OpCall {
        std::string op;
        std::string arguments;
        bool operator==(const OpCall&) const = default;
    };
    std::vector<OpCall> opCalls() const
    {
        std::lock_guard lock(mutex_);
        return opCalls_;
    }

    Task<Bytes> audioDevicesJSON() override { co_return scripted("audioDevicesJSON", "", "[]"); }
    Task<Bytes> elevenLabsVoicesJSON() override { co_return scripted("elevenLabsVoicesJSON", "", "[]"); }
    Task<Bytes> appleVoicesJSON() override { co_return scripted("appleVoicesJSON", "", "[]"); }
    Task<Bytes> elevenLabsAccountJSON() override { co_return scripted("elevenLabsAccountJSON", "", "{}"); }
    Task<Bytes> ndiSourcesJSON(double timeout) override
    {
        co_return scripted("ndiSourcesJSON", numberText(timeout), "[]");
    }
    Task<Path> audioTestRecord(double seconds) override
    {
        co_return Path(scripted("audioTestRecord", numberText(seconds), "/nonexistent/test.wav"));
    }
    Task<std::optional<Path>> audioTestRecordingURL() override
    {
        std::lock_guard lock(mutex_);
        auto it = opReplies_.find("audioTestRecord");
        co_return it == opReplies_.end() ? std::nullopt : std::optional<Path>(it->second);
    }
    Task<Bytes> listenJSON(Bytes json) override { co_return scripted("listenJSON", json, "{}"); }
    Task<void> adminAudioSignOff(std::string language, std::string client) override
    {
        scripted("adminAudioSignOff", language + "|" + client, "");
        co_return;
    }
    Task<Bytes> testFilesJSON() override { co_return scripted("testFilesJSON", "", R"({"folders":[],"files":[]})"); }
    Task<void> playTestFile(std::string id, std::optional<double> from) override
    {
        scripted("playTestFile", id + "|" + (from ? numberText(*from) : std::string("-")), "");
        co_return;
    }
    Task<void> stopTestFile() override
    {
        scripted("stopTestFile", "", "");
        co_return;
    }
    Task<void> seekTestFile(double seconds) override
    {
        scripted("seekTestFile", numberText(seconds), "");
        co_return;
    }
    Task<std::optional<TestPlayerStatus>> testPlayerStatus() override
    {
        std::lock_guard lock(mutex_);
        co_return testPlayer_;
    }
    Task<std::optional<TestFileMedia>> testFileMedia(std::string id) override
    {
        std::lock_guard lock(mutex_);
        auto it = testMedia_.find(id);
        co_return it == testMedia_.end() ? std::nullopt : std::optional<TestFileMedia>(it->second);
    }
    Task<Bytes> costsJSON() override { co_return scripted("costsJSON", "", "{}"); }
    Task<Bytes> pronunciationInfoJSON() override { co_return scripted("pronunciationInfoJSON", "", "{}"); }
    Task<Bytes> pronunciationSuggest(Bytes json) override { co_return scripted("pronunciationSuggest", json, "{}"); }
    Task<Bytes> pronunciationPreview(Bytes json) override { co_return scripted("pronunciationPreview", json, "{}"); }

private:
    static std::string numberText(double value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    // Notes the call, then fails or answers as scripted.
    std::string scripted(const std::string& op, std::string arguments, std::string fallback)
    {
        std::lock_guard lock(mutex_);
        opCalls_.push_back({op, std::move(arguments)});
        if (auto f = opFailures_.find(op); f != opFailures_.end()) std::rethrow_exception(f->second);
        auto it = opReplies_.find(op);
        return it == opReplies_.end() ? fallback : it->second;
    }
    std::map<std::string, std::string> opReplies_;
    std::map<std::string, std::exception_ptr> opFailures_;
    std::vector<OpCall> opCalls_;
    std::optional<TestPlayerStatus> testPlayer_;
    std::map<std::string, TestFileMedia> testMedia_;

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
