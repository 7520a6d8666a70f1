#pragma once

// The session's remote control (the Vuvezivir button panel): its token, made at run time and
// kept in the settings, and the panel's actions with the status document every action answers
// with. It is the session's RemoteController in the session's role table: each role operation
// enters the session's strand first. It sees the session only through its seam (Host), on
// the session's strand.

#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/RemoteController.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SettingsStore;
struct SessionInfo;
struct VoiceDirectorStatus;

class SessionRemote : public RemoteController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the panel asks of the session beyond the shared operations.
    struct Host : SessionHost {
        virtual const SettingsStore& settingsStore() const = 0;
        // Takes the store as the session's settings (saved or not: the caller decides).
        virtual void setSettingsStore(SettingsStore store) = 0;
        virtual bool paused() const = 0;
        virtual Task<void> pause() = 0;
        virtual Task<void> resume() = 0;
        // The speaker choice: "auto", "male", "female" or a card's id.
        virtual Task<void> setSpeakerMode(std::string mode) = 0;
        virtual Task<SessionInfo> status() = 0;
        // The director's state when the status has none.
        virtual VoiceDirectorStatus voiceDirectorStatus() = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionRemote(Host& host, boost::asio::any_io_executor executor);
    SessionRemote(const SessionRemote&) = delete;
    SessionRemote& operator=(const SessionRemote&) = delete;

    // The role, from any executor.
    Task<std::string> remoteToken() override;
    // A new random token, saved at once; the old one stops working with the next request.
    // WriteError when it could not be saved: the old token stays.
    Task<std::string> regenerateRemoteToken() override;
    // One action of the panel, then the remote status document.
    Task<Bytes> remote(std::string action, std::optional<std::string> argument) override;

    // The token of a session that has none: saved when it can be, else for this run only.
    std::string firstToken();

private:
    Host& host_;
    const boost::asio::any_io_executor executor_;
};

} // namespace kelvane
