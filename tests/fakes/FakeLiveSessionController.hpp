#pragma once

// A scriptable session for the server tests: the test sets the status and the sentences,
// emits events, and reads back which calls the server made. Thread safe: the server calls
// it from its connection strands while the test thread scripts it.

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/control/Credentials.hpp"
#include "core/control/LiveSessionController.hpp"

namespace kelvane {

class FakeLiveSessionController : public LiveSessionController {
public:
    struct Heartbeat {
        std::string language;
        std::string client;
        bool admin = false;
    };

    // Scripting.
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

    // Observation.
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

    // The interface.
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
        auto [stream, feed] =
            AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::newest(1000));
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
    Task<void> start() override
    {
        control("start", [](SessionInfo& s) {
            s.live = true;
            s.paused = false;
            return std::optional<PipelineEvent>(PipelineEvent::Live{true});
        });
        co_return;
    }
    Task<void> pause() override
    {
        control("pause", [](SessionInfo& s) {
            s.paused = s.live;
            return std::optional<PipelineEvent>(PipelineEvent::Paused{s.paused});
        });
        co_return;
    }
    Task<void> resume() override
    {
        control("resume", [](SessionInfo& s) {
            s.paused = false;
            return std::optional<PipelineEvent>(PipelineEvent::Paused{false});
        });
        co_return;
    }
    Task<void> stop() override
    {
        control("stop", [](SessionInfo& s) {
            s.live = false;
            s.paused = false;
            return std::optional<PipelineEvent>(PipelineEvent::Live{false});
        });
        co_return;
    }
    Task<void> setScene(Scene scene) override
    {
        control("scene:" + std::string(toString(scene)), [scene](SessionInfo& s) {
            s.scene = scene;
            return std::optional<PipelineEvent>(PipelineEvent::Scene{scene});
        });
        co_return;
    }
    Task<void> setSourceLanguage(SourceLanguage source) override
    {
        control("source:" + source.rawValue, [source](SessionInfo& s) {
            s.source = source;
            s.sourceAuto = false;
            return std::optional<PipelineEvent>(PipelineEvent::Source{source});
        });
        co_return;
    }
    Task<void> setSourceAuto(bool on) override
    {
        control(std::string("sourceAuto:") + (on ? "true" : "false"), [on](SessionInfo& s) {
            s.sourceAuto = on;
            return std::optional<PipelineEvent>(PipelineEvent::SourceAuto{on});
        });
        co_return;
    }
    Task<void> setLanguage(std::string code, bool active) override
    {
        control("language:" + code + "=" + (active ? "true" : "false"), noEvent);
        co_return;
    }
    Task<void> setRecording(bool on) override
    {
        control(std::string("recording:") + (on ? "true" : "false"), [on](SessionInfo& s) {
            s.recording = on;
            return std::optional<PipelineEvent>(PipelineEvent::Recording{on});
        });
        co_return;
    }
    Task<void> setHints(std::string text) override
    {
        control("hints:" + text, [text](SessionInfo& s) {
            s.hints = text;
            return std::optional<PipelineEvent>(PipelineEvent::Hints{text});
        });
        co_return;
    }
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
    Task<Bytes> settingsJSON() override
    {
        std::lock_guard lock(mutex_);
        co_return settings_.dump();
    }
    // Merges the body into the settings as a JSON merge patch; a body that is no object
    // fails as a session that cannot apply it does.
    Task<Bytes> updateSettings(Bytes json) override
    {
        std::lock_guard lock(mutex_);
        settingsUpdates_.push_back(json);
        if (updateFailure_) std::rethrow_exception(std::exchange(updateFailure_, nullptr));
        const JSON patch = JSON::parse(json, nullptr, false);
        if (!patch.is_object()) throw std::invalid_argument("Einstellungen: kein Objekt");
        settings_.merge_patch(patch);
        co_return settings_.dump();
    }
    Task<std::vector<GlossaryEntry>> glossary() override
    {
        std::lock_guard lock(mutex_);
        co_return glossary_;
    }
    // Stores the entries with an empty term left out, as the glossary store refuses them.
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override
    {
        std::lock_guard lock(mutex_);
        ++glossaryWrites_;
        std::erase_if(entries, [](const GlossaryEntry& e) { return e.term.empty(); });
        glossary_ = std::move(entries);
        co_return;
    }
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

    // Speaker cards: each call is noted; a scripted failure answers every one.
    struct SpeakerCall {
        std::string op;
        std::string id;
        // The voice id, the mode or the file extension, by operation.
        std::string text;
        // Size of the body handed over (card JSON, audio, image, import file).
        std::size_t bytes = 0;
        bool consent = false;
        bool enroll = false;
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> seconds;
    };
    std::vector<SpeakerCall> speakerCalls() const
    {
        std::lock_guard lock(mutex_);
        return speakerCalls_;
    }
    void failSpeakerCalls(std::optional<ControllerError> error)
    {
        std::lock_guard lock(mutex_);
        speakerFailure_ = std::move(error);
    }
    void setSpeakerPhoto(std::optional<Path> file)
    {
        std::lock_guard lock(mutex_);
        speakerPhoto_ = std::move(file);
    }
    // The recognition state; the interface's empty one until a test sets another.
    void setSpeakersJSON(Bytes json)
    {
        std::lock_guard lock(mutex_);
        speakersJSON_ = std::move(json);
    }
    Task<Bytes> speakersJSON() override
    {
        noteSpeakerCall(speakerCall("speakersJSON"), false);
        std::lock_guard lock(mutex_);
        co_return speakersJSON_;
    }
    Task<Bytes> saveSpeaker(Bytes json) override
    {
        co_return noteSpeakerCall(speakerCall("saveSpeaker", "", "", json.size()));
    }
    Task<Bytes> deleteSpeaker(std::string id) override { co_return noteSpeakerCall(speakerCall("deleteSpeaker", id)); }
    Task<Bytes> setSpeakerMode(std::string mode) override
    {
        co_return noteSpeakerCall(speakerCall("setSpeakerMode", "", mode));
    }
    Task<Bytes> enrollSpeaker(std::string id, Bytes audio, std::string ext) override
    {
        co_return noteSpeakerCall(speakerCall("enrollSpeaker", id, ext, audio.size()));
    }
    Task<Bytes> enrollSpeakerLive(std::string id, double seconds) override
    {
        auto call = speakerCall("enrollSpeakerLive", id);
        call.seconds = seconds;
        co_return noteSpeakerCall(call);
    }
    Task<Bytes> cloneSpeakerVoice(std::string id, Bytes audio, std::string ext, bool consent, bool enroll,
                                  std::optional<double> start, std::optional<double> end) override
    {
        auto call = speakerCall("cloneSpeakerVoice", id, ext, audio.size());
        call.consent = consent;
        call.enroll = enroll;
        call.start = start;
        call.end = end;
        co_return noteSpeakerCall(call);
    }
    Task<Bytes> checkCloneSample(std::string id, Bytes audio, std::string ext, std::optional<double> start,
                                 std::optional<double> end) override
    {
        auto call = speakerCall("checkCloneSample", id, ext, audio.size());
        call.start = start;
        call.end = end;
        co_return noteSpeakerCall(call);
    }
    Task<Bytes> deleteSpeakerClone(std::string id, std::string voice) override
    {
        co_return noteSpeakerCall(speakerCall("deleteSpeakerClone", id, voice));
    }
    Task<Bytes> setSpeakerPhoto(std::string id, Bytes image) override
    {
        co_return noteSpeakerCall(speakerCall("setSpeakerPhoto", id, "", image.size()));
    }
    Task<Bytes> deleteSpeakerPhoto(std::string id) override
    {
        co_return noteSpeakerCall(speakerCall("deleteSpeakerPhoto", id));
    }
    Task<std::optional<Path>> speakerPhotoFile(std::string id) override
    {
        noteSpeakerCall(speakerCall("speakerPhotoFile", id), false);
        std::lock_guard lock(mutex_);
        // A photo set for this card wins over the one answered for every card.
        auto it = photoFiles_.find(id);
        co_return it != photoFiles_.end() ? std::optional<Path>(it->second) : speakerPhoto_;
    }
    Task<Bytes> importSpeakers(Bytes json) override
    {
        co_return noteSpeakerCall(speakerCall("importSpeakers", "", "", json.size()));
    }
    // Read also by the history around every speaker change: not among the speaker calls.
    Task<Bytes> speakerCardsJSON() override
    {
        std::lock_guard lock(mutex_);
        co_return speakerCards_;
    }
    void setSpeakerCards(Bytes cards)
    {
        std::lock_guard lock(mutex_);
        speakerCards_ = std::move(cards);
    }

private:
    static SpeakerCall speakerCall(std::string op, std::string id = {}, std::string text = {}, std::size_t bytes = 0)
    {
        SpeakerCall call;
        call.op = std::move(op);
        call.id = std::move(id);
        call.text = std::move(text);
        call.bytes = bytes;
        return call;
    }
    // The answer names the operation, so a test sees which one the route reached.
    Bytes noteSpeakerCall(SpeakerCall call, bool mayFail = true)
    {
        std::lock_guard lock(mutex_);
        speakerCalls_.push_back(call);
        if (mayFail && speakerFailure_) throw *speakerFailure_;
        return R"({"op":")" + call.op + R"("})";
    }
    std::vector<SpeakerCall> speakerCalls_;
    std::optional<ControllerError> speakerFailure_;
    std::optional<Path> speakerPhoto_;
    Bytes speakersJSON_ = R"({"profiles":[]})";
    Bytes speakerCards_ = "[]";

public:
    // Session control, settings, glossary, log.
    // The control operations the server called, in order ("start", "scene:lied",
    // "language:en=true", "sourceAuto:true", "hints:…").
    std::vector<std::string> controlCalls() const
    {
        std::lock_guard lock(mutex_);
        return controlCalls_;
    }
    void setSettings(JSON settings)
    {
        std::lock_guard lock(mutex_);
        settings_ = std::move(settings);
    }
    JSON settings() const
    {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    // Every body updateSettings received.
    std::vector<std::string> settingsUpdates() const
    {
        std::lock_guard lock(mutex_);
        return settingsUpdates_;
    }
    // The next updateSettings fails with this, before it changes anything.
    void failNextUpdate(std::exception_ptr failure)
    {
        std::lock_guard lock(mutex_);
        updateFailure_ = std::move(failure);
    }
    // The next control operation fails with this, before it changes anything.
    void failNextControl(std::exception_ptr failure)
    {
        std::lock_guard lock(mutex_);
        controlFailure_ = std::move(failure);
    }
    void setGlossaryEntries(std::vector<GlossaryEntry> entries)
    {
        std::lock_guard lock(mutex_);
        glossary_ = std::move(entries);
    }
    std::vector<GlossaryEntry> glossaryEntries() const
    {
        std::lock_guard lock(mutex_);
        return glossary_;
    }
    int glossaryWrites() const
    {
        std::lock_guard lock(mutex_);
        return glossaryWrites_;
    }
    void setLog(std::vector<LogLine> log)
    {
        std::lock_guard lock(mutex_);
        log_ = std::move(log);
    }

    // Access: passwords, meters, raw audio.
    void setPasswords(std::string admin, std::string technician)
    {
        std::lock_guard lock(mutex_);
        passwords_.adminPassword = std::move(admin);
        passwords_.technicianPassword = std::move(technician);
    }
    // Hands out one PCM stream per subscription; the test feeds it through pcmFeed.
    void setPCMLanguages(std::vector<std::string> languages)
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
    Task<std::optional<PCMSubscription>> pcmSubscribe(std::string language) override
    {
        std::lock_guard lock(mutex_);
        if (std::find(pcmLanguages_.begin(), pcmLanguages_.end(), language) == pcmLanguages_.end())
            co_return std::nullopt;
        auto [stream, feed] = AsyncStream<std::string>::makeStream(AsyncStream<std::string>::Buffering::newest(200));
        const std::string id = "00000000-0000-4000-8000-" + std::string(12 - std::to_string(nextPCM_).size(), '0') +
                               std::to_string(nextPCM_);
        ++nextPCM_;
        pcmFeeds_.emplace(id, std::move(feed));
        co_return PCMSubscription{id, std::move(stream)};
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

    // Remote page: token, speaker cards and photos, remote actions.
    void setRemoteToken(std::string token)
    {
        std::lock_guard lock(mutex_);
        remoteToken_ = std::move(token);
    }
    std::string currentRemoteToken() const
    {
        std::lock_guard lock(mutex_);
        return remoteToken_;
    }
    void setSpeakerPhotoFile(std::string id, Path file)
    {
        std::lock_guard lock(mutex_);
        photoFiles_[std::move(id)] = std::move(file);
    }
    // The next remote actions fail with this error.
    void failRemote(ControllerError error)
    {
        std::lock_guard lock(mutex_);
        remoteError_.emplace(std::move(error));
    }
    using RemoteCall = std::pair<std::string, std::optional<std::string>>;
    std::vector<RemoteCall> remoteCalls() const
    {
        std::lock_guard lock(mutex_);
        return remoteCalls_;
    }

    Task<std::string> remoteToken() override
    {
        std::lock_guard lock(mutex_);
        co_return remoteToken_;
    }
    Task<std::string> regenerateRemoteToken() override
    {
        std::lock_guard lock(mutex_);
        remoteToken_ = "erneuert" + std::to_string(++regenerations_);
        co_return remoteToken_;
    }
    // Answers {"action":…,"argument":…} so a test sees what arrived.
    Task<Bytes> remote(std::string action, std::optional<std::string> argument) override
    {
        std::lock_guard lock(mutex_);
        remoteCalls_.emplace_back(action, argument);
        if (remoteError_) throw *remoteError_;
        JSON answer{{"action", action}, {"argument", argument ? JSON(*argument) : JSON(nullptr)}};
        co_return answer.dump();
    }

    // ProPresenter: scripted answers, and the calls that reached the session.
    struct ProPresenterScript {
        std::optional<ProPresenterStatus> status;
        std::optional<SlideContext> context;
        std::vector<ProPresenterPlaylist> playlists;
        std::string thumbnail;
        // Thrown by the calls that ask ProPresenter itself (playlists, refresh, thumbnail) and
        // by the mapping write.
        std::function<void()> failure;
    };
    void setProPresenter(ProPresenterScript script)
    {
        std::lock_guard lock(mutex_);
        propresenter_ = std::move(script);
    }
    std::vector<std::pair<std::string, int>> propresenterTests() const
    {
        std::lock_guard lock(mutex_);
        return propresenterTests_;
    }
    std::vector<bool> playlistReloads() const
    {
        std::lock_guard lock(mutex_);
        return playlistReloads_;
    }
    std::vector<std::int64_t> thumbnailIndexes() const
    {
        std::lock_guard lock(mutex_);
        return thumbnailIndexes_;
    }
    std::vector<std::string> mappingWrites() const
    {
        std::lock_guard lock(mutex_);
        return mappingWrites_;
    }

    Task<std::optional<ProPresenterStatus>> propresenterStatus() override
    {
        std::lock_guard lock(mutex_);
        co_return propresenter_.status;
    }
    Task<ProPresenterTestResult> propresenterTest(std::string host, int port) override
    {
        std::lock_guard lock(mutex_);
        propresenterTests_.emplace_back(host, port);
        ProPresenterTestResult result;
        result.ok = true;
        result.name = "ProPresenter";
        co_return result;
    }
    Task<std::vector<ProPresenterPlaylist>> propresenterPlaylists(bool reload) override
    {
        std::lock_guard lock(mutex_);
        playlistReloads_.push_back(reload);
        if (propresenter_.failure) propresenter_.failure();
        co_return propresenter_.playlists;
    }
    Task<PlaylistMapping> setPropresenterMapping(Bytes json) override
    {
        std::lock_guard lock(mutex_);
        mappingWrites_.push_back(json);
        if (propresenter_.failure) propresenter_.failure();
        try {
            co_return PlaylistMappingStore::decode(json);
        } catch (const std::exception&) {
            // As the session refuses a mapping it cannot read.
        }
        throw ControllerError::badRequest("Zuordnung ungültig");
    }
    Task<SlideContext> propresenterRefresh() override
    {
        std::lock_guard lock(mutex_);
        if (propresenter_.failure) propresenter_.failure();
        co_return propresenter_.context.value_or(SlideContext{});
    }
    Task<std::optional<SlideContext>> propresenterContext() override
    {
        std::lock_guard lock(mutex_);
        co_return propresenter_.context;
    }
    Task<Bytes> propresenterThumbnail(std::int64_t index) override
    {
        std::lock_guard lock(mutex_);
        thumbnailIndexes_.push_back(index);
        if (propresenter_.failure) propresenter_.failure();
        co_return propresenter_.thumbnail;
    }

private:
    static std::optional<PipelineEvent> noEvent(SessionInfo&) { return std::nullopt; }
    // Notes the call, changes the status as the session would, then emits its event.
    template <class Change> void control(std::string call, Change change)
    {
        std::optional<PipelineEvent> event;
        {
            std::lock_guard lock(mutex_);
            if (controlFailure_) std::rethrow_exception(std::exchange(controlFailure_, nullptr));
            controlCalls_.push_back(std::move(call));
            event = change(status_);
        }
        if (event) emit(*event);
    }

    std::vector<std::string> controlCalls_;
    JSON settings_ = JSON::object();
    std::vector<std::string> settingsUpdates_;
    std::exception_ptr updateFailure_;
    std::exception_ptr controlFailure_;
    std::vector<GlossaryEntry> glossary_;
    int glossaryWrites_ = 0;
    std::string remoteToken_;
    int regenerations_ = 0;
    std::map<std::string, Path> photoFiles_;
    std::optional<ControllerError> remoteError_;
    std::vector<RemoteCall> remoteCalls_;

public:
    // Voices, audio tools, test files, costs, pronunciation.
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

public:
    // Interface outputs.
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

    // Speaker by picture.
    // The document holds the last settings object applied; a change is noted in opCalls()
    // and fails with setOpFailure("setVideoSprecher", …).
    Task<Bytes> videoSpeakerJSON() override
    {
        std::lock_guard lock(mutex_);
        co_return videoDocument_;
    }
    Task<Bytes> setVideoSpeaker(Bytes json) override
    {
        scripted("setVideoSprecher", json, "");
        std::lock_guard lock(mutex_);
        JSON settings = JSON::parse(json, nullptr, false);
        if (settings.is_object())
            videoDocument_ = JSON{{"settings", settings}, {"status", nullptr}, {"ndiAvailable", false}}.dump();
        co_return videoDocument_;
    }
    void setVideoDocument(std::string document)
    {
        std::lock_guard lock(mutex_);
        videoDocument_ = std::move(document);
    }
    void setVideoPreview(std::optional<VideoPreviewFrame> picture)
    {
        std::lock_guard lock(mutex_);
        videoPreview_ = std::move(picture);
    }
    Task<std::optional<VideoPreviewFrame>> videoPreview() override
    {
        std::lock_guard lock(mutex_);
        co_return videoPreview_;
    }

    // The session's log lines written by the server.
    struct NotedLine {
        LogLevel level;
        std::string message;
        bool operator==(const NotedLine&) const = default;
    };
    std::vector<NotedLine> notedLines() const
    {
        std::lock_guard lock(mutex_);
        return notedLines_;
    }
    Task<void> noteLine(LogLevel level, std::string message) override
    {
        std::lock_guard lock(mutex_);
        notedLines_.push_back({level, std::move(message)});
        co_return;
    }
    // The playback states the coupling hub handed over, in order.
    std::vector<PlaybackStatus> playbackStates() const
    {
        std::lock_guard lock(mutex_);
        return playback_;
    }
    Task<void> playbackChanged(PlaybackStatus playbackStatus) override
    {
        std::lock_guard lock(mutex_);
        playback_.push_back(std::move(playbackStatus));
        co_return;
    }

private:
    std::vector<PlaybackStatus> playback_;
    std::string interfaceDocument_ = "{}";
    std::optional<ControllerError> interfaceFailure_;
    std::vector<std::string> interfaceChanges_;
    std::string videoDocument_ = R"({"ndiAvailable":false,"settings":null,"status":null})";
    std::optional<VideoPreviewFrame> videoPreview_;
    std::vector<NotedLine> notedLines_;
    AppSettings passwords_ = [] {
        AppSettings s;
        s.adminPassword.clear();
        return s;
    }();
    std::vector<std::string> pcmLanguages_;
    std::map<std::string, AsyncStream<std::string>::Continuation> pcmFeeds_;
    std::vector<std::string> pcmUnsubscribed_;
    int nextPCM_ = 1;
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
    ProPresenterScript propresenter_;
    std::vector<std::pair<std::string, int>> propresenterTests_;
    std::vector<bool> playlistReloads_;
    std::vector<std::int64_t> thumbnailIndexes_;
    std::vector<std::string> mappingWrites_;
};

} // namespace kelvane
