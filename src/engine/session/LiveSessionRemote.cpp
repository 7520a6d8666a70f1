// The session's side of the remote control (SessionRemote, the session's RemoteController):
// its seam.
#include "core/records/VoiceDirectorStatus.hpp"
#include "engine/remote/SessionRemote.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speakers/SessionSpeakers.hpp"

namespace kelvane {

// Passes SessionRemote's requests on to the session: settings, pausing and status go straight to
// LiveSession, the speaker mode goes to the speaker cards area. The host adds no fields of its
// own, so answers come from the session's present state. makeRemote builds the host before the
// remote, which is constructed with a reference to it.
class LiveSession::Areas::RemoteHost final : public LiveSessionHost<SessionRemote::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    const SettingsStore& settingsStore() const override { return session_.settingsStore(); }
    void setSettingsStore(SettingsStore store) override { session_.setSettingsStore(std::move(store)); }
    bool paused() const override { return session_.service_.paused; }
    Task<void> pause() override { return session_.pause(); }
    Task<void> resume() override { return session_.resume(); }
    Task<void> setSpeakerMode(std::string mode) override
    {
        co_await session_.areas_->speakerCards_->setSpeakerMode(std::move(mode));
    }
    Task<SessionInfo> status() override { return session_.status(); }
    VoiceDirectorStatus voiceDirectorStatus() override { return session_.voiceDirectorStatus(); }
};

void LiveSession::Areas::makeRemote(LiveSession& session)
{
    remoteHost_ = std::make_shared<RemoteHost>(session);
    // The remote gets a plain reference, not the shared pointer; remoteHost_ is what keeps the
    // host alive.
    remote_ = std::make_shared<SessionRemote>(*remoteHost_, session.strand_);
}

} // namespace kelvane
