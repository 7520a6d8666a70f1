// The speaker-by-picture page's side of the model: the state poll and clearing the preview.

#include "app/model/AppModel.hpp"

namespace kelvane {

void AppModel::videoSpeakerLoad(std::function<void()> done)
{
    // The same counter as a change: a state read before the change was sent carries the old
    // settings and must not overwrite the change.
    const auto number = request("videoSprecher");
    call<std::optional<AppVideoSpeaker>>(
        [](AppEngine& e) { return e.videoSpeakerEngine().videoSpeaker(); },
        [number, done](AppModel& m, std::exception_ptr error, std::optional<AppVideoSpeaker> video) {
            if (!error && video && m.latest("videoSprecher", number))
                m.assign(m.videoSpeaker_, std::move(video), &AppModel::videoSpeakerChanged);
            if (done) done();
        });
}

void AppModel::videoPreviewClear()
{
    // Also an answer on its way belongs to the picture that is cleared.
    request("videoPreview");
    if (!videoPreview_.isNull()) {
        videoPreview_ = QImage();
        Q_EMIT videoPreviewChanged();
    }
    assign(videoPreviewMissing_, false, &AppModel::videoPreviewMissingChanged);
    assign(videoFaces_, std::vector<VideoFaceFrame>{}, &AppModel::videoFacesChanged);
}

} // namespace kelvane
