#pragma once

// The session's audience as the web server reports it: visitors' text pages coming and going,
// their players' and the admin pages' audio heartbeats (a heartbeat starts the language's
// voice), an admin page signing off, and the meters the admin pages want. It is the session's
// AudienceController in the session's role table: each role operation enters the session's
// strand first. It sees the session only through its seam (Host), on the session's strand;
// the counts per language stay the session's, since its lanes and status read them.

#include <cstddef>
#include <map>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/AudienceController.hpp"
#include "engine/audience/LanguageAudience.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SessionAudience : public AudienceController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the audience asks of the session beyond the shared operations.
    struct Host : SessionHost {
        // The counts per language code, made on first mention.
        virtual std::map<std::string, LanguageAudience>& audience() = 0;
        virtual bool live() const = 0;
        // Red resources take the voices off: no heartbeat may start one then.
        virtual bool resourcesRed() const = 0;
        // Whether `code` may have a voice of its own: not the spoken language, and a lane is possible.
        virtual bool voiceable(const std::string& code) const = 0;
        virtual bool laneRunning(const std::string& code) const = 0;
        // Whether the language's text runs only for someone listening in.
        virtual bool textForListeningOnly(const std::string& code) const = 0;
        virtual Task<void> startLane(std::string code) = 0;
        virtual Task<void> updateActiveLanguages() = 0;
        // Stops the language's voice when nobody hears it any more.
        virtual Task<void> releaseLaneIfUnheard(std::string code) = 0;
        // Drops the language's stale heartbeats and recounts its listeners.
        virtual void pruneHeartbeats(const std::string& code) = 0;
        virtual void setInputMeterHold(const std::string& holder, bool on) = 0;
        // One admin page more (or fewer) wants the lane meters.
        virtual void countMeterClient(bool on) = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionAudience(Host& host, boost::asio::any_io_executor executor);
    SessionAudience(const SessionAudience&) = delete;
    SessionAudience& operator=(const SessionAudience&) = delete;

    // The role, from any executor.
    Task<void> clientConnected(std::string language, bool audio) override;
    Task<void> clientDisconnected(std::string language, bool audio) override;
    Task<void> audioHeartbeat(std::string language, std::string client) override;
    Task<void> adminAudioHeartbeat(std::string language, std::string client) override;
    Task<void> adminAudioSignOff(std::string language, std::string client) override;
    Task<void> setOutputMetering(bool on) override;
    Task<void> setAdminInputMeter(std::string client, bool on) override;

private:
    static constexpr std::size_t clientIDLimit = 128;
    static constexpr std::size_t clientsPerLanguageLimit = 2000;

    Host& host_;
    const boost::asio::any_io_executor executor_;
    // "code|client" → time of the page's sign-off; blocks its heartbeats for a moment.
    std::map<std::string, double> adminSignedOffAt_;
};

} // namespace kelvane
