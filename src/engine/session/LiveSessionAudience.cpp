// The session's side of the audience (SessionAudience, the session's AudienceController): its
// seam.
#include <algorithm>

#include "engine/audience/SessionAudience.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// Gives the audience area its view of the session: the inherited constructor keeps the session,
// and each override reads or changes the session's own state or passes the call on to a session
// function. The audience map goes out by reference, so what the area changes there is what the
// rest of the session reads. makeAudience creates the host, then the area that works through it on
// the session's strand.
class LiveSession::Areas::AudienceHost final : public LiveSessionHost<SessionAudience::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    std::map<std::string, LanguageAudience>& audience() override { return session_.languages_.audience; }
    bool live() const override { return session_.service_.live; }
    bool resourcesRed() const override { return session_.resources_.level == ResourceLevel::red; }
    bool voiceable(const std::string& code) const override
    {
        // The service's source language is refused even when it is lane-capable: with source "de",
        // "de" gives false and a lane-capable "en" gives true.
        return code != session_.service_.source.rawValue && session_.languages_.laneCapable.contains(code);
    }
    bool laneRunning(const std::string& code) const override { return session_.languages_.lanes.contains(code); }
    bool textForListeningOnly(const std::string& code) const override
    {
        return session_.languages_.textForListeningOnly.contains(code);
    }
    Task<void> startLane(std::string code) override { return session_.startLane(std::move(code)); }
    Task<void> updateActiveLanguages() override { return session_.updateActiveLanguages(); }
    Task<void> releaseLaneIfUnheard(std::string code) override
    {
        return session_.releaseLaneIfUnheard(std::move(code));
    }
    void pruneHeartbeats(const std::string& code) override { session_.pruneHeartbeats(code); }
    void setInputMeterHold(const std::string& holder, bool on) override
    {
        session_.areas_->inputMonitor_->hold(holder, on);
    }
    void countMeterClient(bool on) override
    {
        auto& clients = session_.metering_.clients;
        // The count stops at zero, so one leave too many (0 - 1, kept at 0) does not swallow the
        // next client, which counts as 1 again.
        clients = std::max(0, clients + (on ? 1 : -1));
        session_.updateMeterTask();
    }
};

void LiveSession::Areas::makeAudience(LiveSession& session)
{
    // The area gets the host by reference and does not own it, so the host has to exist first and
    // outlive the area.
    audienceHost_ = std::make_shared<AudienceHost>(session);
    audience_ = std::make_shared<SessionAudience>(*audienceHost_, session.strand_);
}

} // namespace kelvane
