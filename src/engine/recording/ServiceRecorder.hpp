#pragma once

// The recording of one service (audio, transcript, subtitles, cues and its log). The session
// asks its recorder factory for one when a service with recording on starts, or when the
// switch goes on during a service; without a factory the service is not recorded and the
// session says so in its log.
//
// The awaited operations are called on the engine strand and may suspend; the two cue notes
// return at once and may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/records/AudioChunk.hpp"
#include "core/records/Cue.hpp"
#include "core/records/Scene.hpp"
#include "core/records/Sentence.hpp"

namespace kelvane {

class ServiceRecorder {
public:
    virtual ~ServiceRecorder() = default;
    // One chunk in session time.
    virtual boost::asio::awaitable<void> append(AudioChunk chunk) = 0;
    // Stores the sentence under its number; a later call with the same number replaces it.
    virtual boost::asio::awaitable<void> record(Sentence sentence) = 0;
    virtual boost::asio::awaitable<void> noteError(std::string message) = 0;
    // The scene from this audio time (session time) on.
    virtual boost::asio::awaitable<void> noteScene(Scene scene, double at) = 0;
    // The recording switch during the service: off keeps the recorder but records no audio.
    virtual boost::asio::awaitable<void> setEnabled(bool on) = 0;
    // Listeners per language code, as counted now.
    virtual boost::asio::awaitable<void> noteListeners(std::map<std::string, std::int64_t> counts) = 0;
    // The translator and the voice per language code in use.
    virtual boost::asio::awaitable<void> noteEngines(std::string translator,
                                                     std::map<std::string, std::string> voices) = 0;
    // A cue as planned or shown, at this session time.
    virtual void noteCue(const Cue& cue, double sessionTime) = 0;
    // A running-order entry (and part) shown on screen; `assistantTime` as the entry reported it.
    virtual void noteShown(std::string id, std::optional<std::string> part, std::optional<double> assistantTime,
                           double sessionTime) = 0;
    virtual boost::asio::awaitable<void> finish() = 0;
    // Deletes the recorded services older than `days` (none for 0) beside this one.
    virtual boost::asio::awaitable<void> purgeOlderThan(std::int64_t days) = 0;
    // The name of this service's folder in the recording folder; none for a recorder that
    // keeps no folder there.
    virtual std::optional<std::string> folderName() const { return std::nullopt; }
    // Where a file of the recording that could not be written is told, once until it can be
    // written again (the text in German, naming the file); `mended` with the file's name when
    // it has been. Called on the recorder's own thread.
    struct FailureReports {
        std::function<void(std::string file, std::string text)> failed;
        std::function<void(std::string file)> mended;
    };
    virtual void reportFailuresTo(FailureReports reports) { (void)reports; }
};

using SessionRecorderPtr = std::shared_ptr<ServiceRecorder>;

// Makes the recorder of a service in the recording folder with its start (wall clock); throws
// when it cannot.
using RecorderFactory = std::function<SessionRecorderPtr(const std::filesystem::path& folder, double startedAt)>;

} // namespace kelvane
