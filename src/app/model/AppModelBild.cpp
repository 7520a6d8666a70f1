// The speaker-by-picture page's side of the model: the state poll and clearing the preview.

#include "app/model/AppModel.hpp"

namespace kelvane {

void AppModel::videoSprecherLaden(std::function<void()> done)
{
    // The same counter as a change: a state read before the change was sent carries the old
    // settings and must not overwrite the change.
    const auto number = request("videoSprecher");
    call<std::optional<AppVideoSprecher>>(
        [](AppEngine& e) { return e.videoSprecher(); },
        [number, done](AppModel& m, std::exception_ptr error, std::optional<AppVideoSprecher> video) {
            if (!error && video && m.latest("videoSprecher", number))
                m.assign(m.videoSprecher_, std::move(video), &AppModel::videoSprecherChanged);
            if (done) done();
        });
}

void AppModel::videoVorschauLeeren()
{
    // Also an answer on its way belongs to the picture that is cleared.
    request("videoVorschau");
    if (!videoVorschau_.isNull()) {
        videoVorschau_ = QImage();
        Q_EMIT videoVorschauChanged();
    }
    assign(videoVorschauFehlt_, false, &AppModel::videoVorschauFehltChanged);
    assign(videoGesichter_, std::vector<VideoGesichtRahmen>{}, &AppModel::videoGesichterChanged);
}

} // namespace kelvane
