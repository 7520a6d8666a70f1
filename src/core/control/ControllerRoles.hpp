#pragma once

// The object that answers each role of the session's controller. The session answers most of
// them itself; an area that implements its role (SessionTraining is the TrainingController)
// stands in its slot, so a caller that asks for a role reaches the area without the session
// forwarding it. A slot may be empty: the role is not offered (a side role such as
// BibleController on a session without Bibles).
//
// Only names the roles: a caller includes the header of the role it calls.

#include <memory>
#include <tuple>

#include "core/control/LiveSessionControllerFwd.hpp"

namespace kelvane {

class RunningOrderController;
class BibleController;
class CueController;
class DiagnosticsController;
class GlossaryController;
class InterfaceOutputsController;
class ProPresenterController;
class RemoteController;
class SessionControlController;
class SessionStatusController;
class SpeakerController;
class SpeechModelController;
class TrainingController;
class TranslationModelController;
class VideoSpeakerController;
class AccessController;
class AudienceController;
class AudioController;
class CostsController;
class PlaybackController;
class PronunciationController;
class SessionLogController;
class SettingsController;
class TestFilesController;

class ControllerRoles {
public:
    // Every role by the one controller: the roles it is made of by conversion, the side
    // roles by a checked cast (empty where it does not offer them). None: every slot empty.
    static ControllerRoles of(const LiveSessionControllerPtr& controller);

    template <class R> const std::shared_ptr<R>& get() const { return std::get<std::shared_ptr<R>>(roles_); }
    template <class R> ControllerRoles& set(std::shared_ptr<R> role)
    {
        std::get<std::shared_ptr<R>>(roles_) = std::move(role);
        return *this;
    }
    // Nothing filled: a server configured with a controller alone takes its roles from it.
    bool empty() const
    {
        return std::apply([](const auto&... role) { return (!role && ...); }, roles_);
    }

private:
    std::tuple<
        std::shared_ptr<LiveSessionController>, std::shared_ptr<SessionStatusController>,
        std::shared_ptr<SessionControlController>, std::shared_ptr<GlossaryController>,
        std::shared_ptr<SpeakerController>, std::shared_ptr<VideoSpeakerController>, std::shared_ptr<RemoteController>,
        std::shared_ptr<ProPresenterController>, std::shared_ptr<CueController>,
        std::shared_ptr<RunningOrderController>, std::shared_ptr<TrainingController>, std::shared_ptr<BibleController>,
        std::shared_ptr<SpeechModelController>, std::shared_ptr<TranslationModelController>,
        std::shared_ptr<InterfaceOutputsController>, std::shared_ptr<DiagnosticsController>,
        std::shared_ptr<SettingsController>, std::shared_ptr<AccessController>, std::shared_ptr<AudienceController>,
        std::shared_ptr<AudioController>, std::shared_ptr<TestFilesController>, std::shared_ptr<CostsController>,
        std::shared_ptr<PronunciationController>, std::shared_ptr<SessionLogController>,
        std::shared_ptr<PlaybackController>>
        roles_;
};

} // namespace kelvane
