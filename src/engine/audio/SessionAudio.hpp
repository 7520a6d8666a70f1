#pragma once

// The audio side of the admin pages: the input devices, the cloud and system voices, the NDI
// sources, the raw audio of a voice lane, the test recording and listening on the computer. It
// is the session's AudioController in the session's role table: each role operation enters the
// session's strand first. It sees the session only through its seam (Host), on the session's
// strand. The raw-audio subscribers, the recording itself and the listening output stay the
// session's: its lanes feed the subscribers, the live enrolment records through the same path,
// and the desktop switches the listening too.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/AudioController.hpp"
#include "core/records/ListenStatus.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SessionAudio : public AudioController {
public:
    // What the audio pages ask of the session beyond the shared operations.
    struct Host : SessionHost {
        // The cloud-voice key (none without one) and the provider's address.
        virtual Task<std::optional<std::string>> elevenLabsKey() = 0;
        virtual const std::string& elevenLabsBaseURL() const = 0;
        // Whether `code` may have a voice of its own: not the spoken language, and a lane is possible.
        virtual bool voiceable(const std::string& code) const = 0;
        // A new subscriber of the language's raw audio, and the end of one's stream (nothing
        // when there is none of that number).
        virtual PCMSubscription subscribePCM(const std::string& language) = 0;
        virtual void unsubscribePCM(const std::string& language, std::uint64_t id) = 0;
        // Records `seconds` of the input; the file's path.
        virtual Task<Path> recordTestClip(double seconds) = 0;
        // The last test recording's file; none before the first.
        virtual std::optional<Path> testRecordingURL() const = 0;
        virtual Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                                std::optional<std::string> source) = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionAudio(Host& host, boost::asio::any_io_executor executor);
    SessionAudio(const SessionAudio&) = delete;
    SessionAudio& operator=(const SessionAudio&) = delete;

    // The role, from any executor.
    Task<Bytes> audioDevicesJSON() override;
    Task<Bytes> elevenLabsVoicesJSON() override;
    Task<Bytes> appleVoicesJSON() override;
    Task<std::optional<PCMSubscription>> pcmSubscribe(std::string language) override;
    Task<void> pcmUnsubscribe(std::string language, std::string id) override;
    Task<Bytes> ndiSourcesJSON(double timeout) override;
    // 0 to 60 seconds; the live enrolment's longer recordings go past this limit.
    Task<Path> audioTestRecord(double seconds) override;
    Task<std::optional<Path>> audioTestRecordingURL() override;
    Task<Bytes> listenJSON(Bytes json) override;

private:
    static constexpr double testRecordingLimit = 60;

    Host& host_;
    const boost::asio::any_io_executor executor_;
};

} // namespace kelvane
