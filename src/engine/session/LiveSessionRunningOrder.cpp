// The session's side of the running order (SessionRunningOrder, the session's
// RunningOrderController): its seam; and the glossary suggestions.
#include <utility>

#include "core/bible/PreparedVerse.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/running_order/SessionRunningOrder.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"

namespace kelvane {

// Connects the running order to the rest of the session: verses go to verse preparation and to the
// slides, shown entries to the service recorder and the video speaker, and the cue coordinator
// comes from the cues area. makeRunningOrder can be called repeatedly and builds host and area
// only the first time. storedRunningOrder relies on this and makes sure of the area before it
// reads the store.
class LiveSession::Areas::RunningOrderHost final : public LiveSessionHost<SessionRunningOrder::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    std::shared_ptr<BibleStore> bibles() const override { return session_.bibles(); }
    std::shared_ptr<CueCoordinator> cueCoordinator() override { return session_.areas_->cues_->coordinator(); }
    void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin) override
    {
        session_.prepareVerses(references, origin);
    }
    std::size_t joinSlideVerses(std::vector<PreparedVerse> verses) override
    {
        return session_.propresenter().joinVerses(std::move(verses), session_.now());
    }
    void recordShown(const std::string& id, const std::optional<std::string>& part, std::optional<double> t) override
    {
        // Without a recorder there is nothing to note and the call does nothing.
        if (auto recorder = session_.service_.recorder)
            recorder->noteShown(id, part, t, session_.pipeline_.lastChunkAudioEnd);
    }
    void noteShownEntry(const RunningOrder::Entry& entry) override
    {
        session_.videoSpeaker().noteShownRunningOrderEntry(entry);
    }
};

void LiveSession::Areas::makeRunningOrder(LiveSession& session)
{
    // The cues read the running order while the session is constructed.
    if (runningOrder_) return;
    runningOrderHost_ = std::make_shared<RunningOrderHost>(session);
    runningOrder_ =
        std::make_shared<SessionRunningOrder>(*runningOrderHost_, session.config_.settingsURL, session.strand_);
}

const RunningOrder& LiveSession::storedRunningOrder()
{
    // The check and the making in makeRunningOrder take no lock; staying on the strand keeps two
    // callers from both finding the area unmade.
    assertOnStrand();
    areas_->makeRunningOrder(*this);
    return areas_->runningOrder_->store().runningOrder();
}

} // namespace kelvane
