/*
 * Fills the role table from one live session object. The roles named with an explicit template
 * argument come from an implicit upcast, while the three side roles that the session class does
 * not inherit are looked up at run time. The filled slots share ownership of the same object.
 */
#include "core/control/ControllerRoles.hpp"

#include "core/control/BibleController.hpp"
#include "core/control/LiveSessionController.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/control/TranslationModelController.hpp"

namespace kelvane {

ControllerRoles ControllerRoles::of(const LiveSessionControllerPtr& controller)
{
    ControllerRoles roles;
    // Calls chain because set returns the table itself. dynamic_pointer_cast needs the complete
    // side-role classes, hence their headers above; it yields null when the object lacks the role
    // or is null, so that slot stays empty.
    roles.set<LiveSessionController>(controller)
        .set<SessionStatusController>(controller)
        .set<SessionControlController>(controller)
        .set<GlossaryController>(controller)
        .set<SpeakerController>(controller)
        .set<VideoSpeakerController>(controller)
        .set<RemoteController>(controller)
        .set<ProPresenterController>(controller)
        .set<CueController>(controller)
        .set<RunningOrderController>(controller)
        .set<TrainingController>(controller)
        .set<InterfaceOutputsController>(controller)
        .set<DiagnosticsController>(controller)
        .set<SettingsController>(controller)
        .set<AccessController>(controller)
        .set<AudienceController>(controller)
        .set<AudioController>(controller)
        .set<TestFilesController>(controller)
        .set<CostsController>(controller)
        .set<PronunciationController>(controller)
        .set<SessionLogController>(controller)
        .set<PlaybackController>(controller)
        .set(std::dynamic_pointer_cast<BibleController>(controller))
        .set(std::dynamic_pointer_cast<SpeechModelController>(controller))
        .set(std::dynamic_pointer_cast<TranslationModelController>(controller));
    return roles;
}

} // namespace kelvane
