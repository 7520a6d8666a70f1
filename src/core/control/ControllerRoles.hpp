#pragma once

// The object that answers each of the session's controller roles. The session answers some of
// them itself; an area that implements its role (SessionTraining is the TrainingController)
// stands in its slot, so a caller that asks for a role reaches the area without the session
// forwarding it. A slot may be empty: the role is not offered (a side role such as
// BibleController on a session without Bibles).
//
// Only names the roles: a caller includes the header of the role it calls.

#include <memory>
#include <tuple>
#include <type_traits>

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
    // Every role `object` is made of, each in its slot; the slots of the roles it is not made
    // of stay empty, and so do all of them for a null object. A test's fake of several roles
    // fills its table with this.
    template <class Object> static ControllerRoles of(const std::shared_ptr<Object>& object)
    {
        ControllerRoles roles;
        std::apply([&](auto&... slot) { (fill(slot, object), ...); }, roles.roles_);
        return roles;
    }

    template <class R> const std::shared_ptr<R>& get() const { return std::get<std::shared_ptr<R>>(roles_); }
    template <class R> ControllerRoles& set(std::shared_ptr<R> role)
    {
        std::get<std::shared_ptr<R>>(roles_) = std::move(role);
        return *this;
    }
    // Nothing filled: a server without a session.
    bool empty() const
    {
        return std::apply([](const auto&... role) { return (!role && ...); }, roles_);
    }

private:
    // Knowing whether `Object` is made of `R` needs only Object's definition, so the roles
    // stay declared by name.
    template <class R, class Object> static void fill(std::shared_ptr<R>& slot, const std::shared_ptr<Object>& object)
    {
        if constexpr (std::is_convertible_v<Object*, R*>) slot = object;
    }

    std::tuple<std::shared_ptr<SessionStatusController>, std::shared_ptr<SessionControlController>,
               std::shared_ptr<GlossaryController>, std::shared_ptr<SpeakerController>,
               std::shared_ptr<VideoSpeakerController>, std::shared_ptr<RemoteController>,
               std::shared_ptr<ProPresenterController>, std::shared_ptr<CueController>,
               std::shared_ptr<RunningOrderController>, std::shared_ptr<TrainingController>,
               std::shared_ptr<BibleController>, std::shared_ptr<SpeechModelController>,
               std::shared_ptr<TranslationModelController>, std::shared_ptr<InterfaceOutputsController>,
               std::shared_ptr<DiagnosticsController>, std::shared_ptr<SettingsController>,
               std::shared_ptr<AccessController>, std::shared_ptr<AudienceController>, std::shared_ptr<AudioController>,
               std::shared_ptr<TestFilesController>, std::shared_ptr<CostsController>,
               std::shared_ptr<PronunciationController>, std::shared_ptr<SessionLogController>,
               std::shared_ptr<PlaybackController>>
        roles_;
};

} // namespace kelvane
