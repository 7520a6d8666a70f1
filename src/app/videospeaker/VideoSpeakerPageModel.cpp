/*
 * Turns the app model's state into the maps, lists and strings the page reads, and turns clicks,
 * typed values and mouse work into requests to that model. A setter stores no setting here: it
 * hands the change on, and the page's values follow once the model signals its new state, which
 * the constructor passes on as the page's own signals. shown() starts the timer chains and stop()
 * ends them. Answers on their way cannot be recalled, so each compares the counter value it left
 * with (visibility_ or previewRun_) to the current one. A drag runs press, moves, then release or
 * cancel, with draft_ overlaying the saved crop meanwhile.
 */
#include "app/videospeaker/VideoSpeakerPageModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QtGlobal>
#include <stdexcept>

#include "app/base/UiText.hpp"

namespace kelvane {

namespace {

// `t` is in seconds and Qt counts milliseconds, so 1.5 becomes 1500. The result is in local time.
std::string pageTimeOfDay(double t)
{
    const QLocale locale;
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    // The long style carries the time zone; the row shows the time alone.
    pattern.remove('t');
    // Removing the zone letter can leave a blank at the end, as in "HH:mm:ss ", hence the
    // trimmed() below.
    const QTime clockTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000)).time();
    return locale.toString(clockTime, pattern.trimmed()).toStdString();
}

// `text` is what the row shows, `tag` the value it stands for; picture() finds the selected row by
// its tag.
QVariantMap pageEntry(const QString& text, const QString& tag) { return {{"text", text}, {"tag", tag}}; }

QString pageQ(const std::string& text) { return QString::fromStdString(text); }

} // namespace

VideoSpeakerPageModel::VideoSpeakerPageModel(AppModel& model, QObject* parent,
                                             std::function<std::string(double)> timeOfDay)
    : QObject(parent), model_(model), timeOfDay_(timeOfDay ? std::move(timeOfDay) : pageTimeOfDay)
{
    // A new state can touch every group of the page, so all five signals go out. sequenceSource()
    // then restarts the preview if the state names another source.
    auto all = [this] {
        Q_EMIT pictureChanged();
        Q_EMIT phaseChanged();
        Q_EMIT cropChanged();
        Q_EMIT brandsChanged();
        Q_EMIT editorChanged();
        sequenceSource();
    };
    connect(&model_, &AppModel::videoSpeakerChanged, this, all);
    connect(&model_, &AppModel::ndiSourcesChanged, this, &VideoSpeakerPageModel::pictureChanged);
    connect(&model_, &AppModel::changeFailuresChanged, this, &VideoSpeakerPageModel::pictureChanged);
    connect(&model_, &AppModel::ndiSearchingChanged, this, &VideoSpeakerPageModel::pictureChanged);
    connect(&model_, &AppModel::serverRunningChanged, this, &VideoSpeakerPageModel::phaseChanged);
    // Crop group and editor both depend on the preview: its source size sets the aspect ratio and
    // the too-narrow warning, and its faces are part of detection().
    for (auto signal : {&AppModel::videoPreviewChanged, &AppModel::videoPreviewSourceChanged,
                        &AppModel::videoFacesChanged, &AppModel::videoPreviewMissingChanged}) {
        connect(&model_, signal, this, &VideoSpeakerPageModel::cropChanged);
        connect(&model_, signal, this, &VideoSpeakerPageModel::editorChanged);
    }
}

VideoSpeakerPageModel* VideoSpeakerPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new VideoSpeakerPageModel(*app) : nullptr;
}

VideoSpeakerPageModel::~VideoSpeakerPageModel()
{
    // The brands timer's callback holds a plain `this`, so it must not fire once the object is
    // gone.
    for (auto* timer : {&statusTimer_, &previewTimer_, &brandsTimer_})
        if (*timer) (*timer)->cancel();
}

VideoSpeakerSettings VideoSpeakerPageModel::settings() const
{
    // Until the engine's state has arrived the defaults stand in, so callers need no check of
    // their own. Where the difference matters, they ask videoSpeaker() or editorActive().
    return model_.videoSpeaker() ? model_.videoSpeaker()->settings : VideoSpeakerSettings{};
}

VideoSpeakerStatus VideoSpeakerPageModel::status() const
{
    return model_.videoSpeaker() ? model_.videoSpeaker()->status : VideoSpeakerStatus{};
}

// The size that came with the preview wins; without one the size in the status is used. That may
// still be 0 × 0, so callers that divide must test it.
CropTexts::SourceSize VideoSpeakerPageModel::sourceSize() const
{
    const QSizeF preview = model_.videoPreviewSource();
    if (preview.width() > 0) return {preview.width(), preview.height()};
    const auto s = status();
    return {static_cast<double>(s.pictureWidth), static_cast<double>(s.pictureHeight)};
}

VideoRaster VideoSpeakerPageModel::raster() const { return CropTexts::raster(settings()); }

VideoCrop VideoSpeakerPageModel::savedCrop() const { return settings().crop; }

VideoCrop VideoSpeakerPageModel::shownCrop() const { return draft_.value_or(savedCrop()); }

std::optional<DetectionDisplay> VideoSpeakerPageModel::detection() const
{
    if (!settings().enabled) return std::nullopt;
    return DetectionDisplay{status(), model_.videoFaces()};
}

double VideoSpeakerPageModel::aspectRatio() const
{
    const auto q = sourceSize();
    // 1920 × 1080 gives about 1.78. With no size known yet, 16:9 keeps the layout stable and
    // avoids a division by zero.
    return q.width > 0 && q.height > 0 ? q.width / q.height : 16.0 / 9.0;
}

QString VideoSpeakerPageModel::placeholder() const
{
    const auto& video = model_.videoSpeaker();
    return pageQ(CropTexts::placeholder(settings(), video.has_value(), video && video->ndiAvailable));
}

QVariantMap VideoSpeakerPageModel::picture() const
{
    // The saved source needs a row even when the search has not found it. With "A" saved and B and
    // C found, the rows are "A (nicht im Netz)", B, C and the index is 0. With nothing found at
    // all, A stands without the note, since an empty result says nothing about A. With no source
    // saved, the prompt row carries the empty tag and is the one selected.
    const auto s = settings();
    QVariantList sources;
    const auto& found = model_.ndiSources();
    bool inNet = false;
    for (const auto& source : found) inNet = inNet || source.name == s.ndiSource;
    if (s.ndiSource.empty())
        sources << pageEntry(uiText(QT_TRANSLATE_NOOP("Kelvane", "Bitte wählen")), "");
    else if (!inNet && !found.empty())
        sources << pageEntry(uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 (nicht im Netz)")).arg(pageQ(s.ndiSource)),
                             pageQ(s.ndiSource));
    else if (!inNet)
        sources << pageEntry(pageQ(s.ndiSource), pageQ(s.ndiSource));
    for (const auto& source : found) sources << pageEntry(pageQ(source.name), pageQ(source.name));
    // The rows above include one with the saved tag in every case, so the loop finds its index;
    // the first match counts.
    int index = -1;
    for (int i = 0; i < sources.size(); ++i)
        if (sources[i].toMap().value("tag").toString() == pageQ(s.ndiSource)) {
            index = i;
            break;
        }
    return {{"engineReady", model_.videoSpeaker().has_value()},
            {"enabled", s.enabled},
            {"sources", sources},
            {"sourceIndex", index},
            {"ndiSearching", model_.ndiSearching()},
            {"error", pageQ(model_.changeFailure("video"))}};
}

QVariantMap VideoSpeakerPageModel::phase() const
{
    const auto s = settings();
    const auto st = status();
    const bool ndi = model_.videoSpeaker() && model_.videoSpeaker()->ndiAvailable;
    const auto row = DetectionTexts::stateText(s, st, ndi);
    const QLocale locale;
    // The amount follows the locale with two decimals, so 1.234 USD reads as 1,23 with the dollar
    // sign in a German locale. The picture count is written without group separators.
    const QString cost =
        locale.toCurrencyString(st.usd, "$", 2) + uiText(QT_TRANSLATE_NOOP("Kelvane", " · %1 Bilder diese Sitzung"))
                                                      .arg(QString::number(static_cast<qlonglong>(st.requestCount)));
    NumberFormat format{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
    return {{"text", pageQ(row.text)},
            {"tone", pageQ(std::string(toString(row.tone)))},
            {"enabled", s.enabled},
            {"speaker", pageQ(DetectionTexts::speakerText(st))},
            {"lastSwitch", pageQ(DetectionTexts::switchText(st, timeOfDay_, format))},
            {"costs", cost},
            {"limitReached", st.costsLimitReached},
            {"noKey", !st.available},
            {"adminRunning", model_.serverRunning()}};
}

QVariantMap VideoSpeakerPageModel::crop() const
{
    const auto s = settings();
    const VideoRaster r = raster();
    // Percent fields, heading and warning follow the draft during a drag, while resetPossible
    // looks at the saved settings only.
    const VideoCrop a = shownCrop();
    const auto q = sourceSize();
    QVariantList templates;
    // Stays 0, the first template, when the saved grid matches none of the keys.
    int rasterIndex = 0;
    const auto entries = CropTexts::rasterTemplates();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        templates << pageEntry(pageQ(entries[i].title), pageQ(entries[i].key));
        if (entries[i].key == r.name()) rasterIndex = static_cast<int>(i);
    }
    const std::string decimal = QLocale().decimalPoint().toStdString();
    return {{"editorActive", editorActive()},
            {"placeholder", placeholder()},
            {"hasPicture", !model_.videoPreview().isNull()},
            {"aspectRatio", aspectRatio()},
            {"templates", templates},
            {"rasterIndex", rasterIndex},
            {"x", pageQ(CropTexts::percentText(a.x, decimal))},
            {"y", pageQ(CropTexts::percentText(a.y, decimal))},
            {"b", pageQ(CropTexts::percentText(a.b, decimal))},
            {"h", pageQ(CropTexts::percentText(a.h, decimal))},
            {"heading", pageQ(CropTexts::choiceTitle(r, a, q))},
            {"resetPossible", CropTexts::resetPossible(s)},
            {"tooNarrow", pageQ(CropTexts::tooNarrow(a, q).value_or(""))},
            {"detectionOn", s.enabled}};
}

QVariantList VideoSpeakerPageModel::brandsList() const
{
    QVariantList out;
    // The result depends on the current time as well as on the status, which is why brandsStep()
    // signals a change even when no new status came.
    for (const auto& brand : DetectionTexts::brands(status(), now()))
        out << QVariantMap{{"text", pageQ(brand.text)}, {"tone", pageQ(std::string(toString(brand.tone)))}};
    return out;
}

QString VideoSpeakerPageModel::editorValue() const
{
    // Rounded to whole percent for reading only: 12.6 shows as 13, while the crop keeps its
    // fraction.
    const VideoCrop a = shownCrop();
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "x %1, y %2, Breite %3, Höhe %4 Prozent"))
        .arg(QString::number(a.x, 'f', 0), QString::number(a.y, 'f', 0), QString::number(a.b, 'f', 0),
             QString::number(a.h, 'f', 0));
}

void VideoSpeakerPageModel::shown(bool on)
{
    // A repeated call must not start a second set of timers beside the running one.
    if (on == shown_) return;
    if (!on) {
        stop();
        return;
    }
    // Set before the first requests, because their answers are dropped while shown_ is false.
    shown_ = true;
    ++visibility_;
    if (model_.ndiSources().empty()) model_.searchNDISources();
    statusStep();
    previewStart();
    brandsTimer_ = model_.clock().after(brandsPacer, [this] { brandsStep(); });
}

void VideoSpeakerPageModel::stop()
{
    shown_ = false;
    // Both counters move on, so an answer still on its way matches neither and sets no new timer.
    ++visibility_;
    ++previewRun_;
    for (auto* timer : {&statusTimer_, &previewTimer_, &brandsTimer_})
        if (*timer) {
            (*timer)->cancel();
            timer->reset();
        }
    previewSource_.reset();
    editor_.cancel();
    pressed_ = false;
    // Signals the page, if a draft was there, to fall back to the saved crop.
    setDraft(std::nullopt);
    model_.videoPreviewClear();
}

void VideoSpeakerPageModel::statusStep()
{
    // shown_ alone would not do: if the page leaves and returns before the answer, it is true
    // again. The token went from 1 to 3 meanwhile, so the old answer ends there and only the new
    // chain goes on.
    const auto token = visibility_;
    QPointer<VideoSpeakerPageModel> self(this);
    model_.videoSpeakerLoad([self, token] {
        if (!self || !self->shown_ || token != self->visibility_) return;
        self->statusTimer_ = self->model_.clock().after(statusPacer, [self] {
            if (self) self->statusStep();
        });
    });
}

void VideoSpeakerPageModel::previewStart()
{
    // Raising the run first cuts off answers for the former source; otherwise two chains would
    // poll side by side. previewSource_ records what this run is for, and sequenceSource()
    // compares against it.
    const auto run = ++previewRun_;
    previewSource_ = settings().ndiSource;
    if (previewTimer_) previewTimer_->cancel();
    model_.videoPreviewClear();
    previewStep(run);
}

void VideoSpeakerPageModel::previewStep(std::uint64_t run)
{
    // The answer may come after the page model is destroyed, which the QPointer shows. The pause
    // counts from the answer: if loading takes 0.2 s, requests are 0.7 s apart.
    QPointer<VideoSpeakerPageModel> self(this);
    model_.videoPreviewLoad([self, run] {
        if (!self || !self->shown_ || run != self->previewRun_) return;
        self->previewTimer_ = self->model_.clock().after(previewPacer, [self, run] {
            if (self) self->previewStep(run);
        });
    });
}

void VideoSpeakerPageModel::brandsStep()
{
    if (!shown_) return;
    Q_EMIT brandsChanged();
    // The verdict's label over the face goes with the same clock.
    if (settings().enabled) Q_EMIT editorChanged();
    // Unlike the polls this waits for no answer, so it re-arms itself directly. stop() and the
    // destructor cancel it.
    brandsTimer_ = model_.clock().after(brandsPacer, [this] { brandsStep(); });
}

void VideoSpeakerPageModel::sequenceSource()
{
    // Runs at every state change; without the comparison each one would clear the picture and
    // restart the poll.
    if (shown_ && previewSource_ != settings().ndiSource) previewStart();
}

void VideoSpeakerPageModel::setEnabled(bool on)
{
    // Without the engine's state there is nothing to switch. Each of the two setters fills one
    // argument and leaves the other empty.
    if (!model_.videoSpeaker()) return;
    model_.videoSpeakerChange(on, std::nullopt);
}

void VideoSpeakerPageModel::setSource(const QString& name)
{
    if (!model_.videoSpeaker()) return;
    model_.videoSpeakerChange(std::nullopt, name.toStdString());
}

namespace {

// The common way out for crop and grid changes. Callers are invoked from QML or mouse handling,
// and Qt does not support exceptions passing through its event handling, so a refusal ends here as
// a log line.
void pageCropSend(AppModel& model, std::optional<VideoCrop> crop, std::optional<std::string> raster)
{
    try {
        model.videoCropChange(std::move(crop), std::move(raster));
    } catch (const std::runtime_error& e) {
        // Nothing was sent; the fields show the stored values again.
        qWarning("Ausschnitt nicht gesendet: %s", e.what());
    }
}

} // namespace

void VideoSpeakerPageModel::setRaster(const QString& key)
{
    const std::string k = key.toStdString();
    // A single field leaves nothing to choose from, so the full picture goes along in the same
    // request. Other grids are sent without a crop.
    if (k == "1x1")
        pageCropSend(model_, VideoCrop::full, k);
    else
        pageCropSend(model_, std::nullopt, k);
}

void VideoSpeakerPageModel::setPercent(const QString& field, const QString& text)
{
    const auto value = CropTexts::percentRead(text.toStdString(), QLocale().decimalPoint().toStdString());
    if (value) {
        // With the state loaded, the typed value is laid over the saved crop, so a drag in
        // progress does not slip into the request. Text that cannot be read sends nothing.
        const VideoCrop basis = model_.videoSpeaker() ? savedCrop() : shownCrop();
        pageCropSend(model_, CropTexts::withValue(basis, field.toStdString(), *value), std::nullopt);
    }
    // The field shows the clamped value, also when the stored crop did not change.
    Q_EMIT cropChanged();
}

void VideoSpeakerPageModel::cropReset() { pageCropSend(model_, VideoCrop::full, std::string("1x1")); }

void VideoSpeakerPageModel::setDraft(std::optional<VideoCrop> draft)
{
    // Mouse moves that leave the crop as it was cause no redraw.
    if (draft == draft_) return;
    draft_ = std::move(draft);
    Q_EMIT cropChanged();
    Q_EMIT editorChanged();
}

void VideoSpeakerPageModel::editorPress(CropPoint point, double w, double h)
{
    // Without a state the press is ignored; pressed_ stays false, so the move and release that
    // follow do nothing either. The size kept here scales the whole drag, even if the editor is
    // resized meanwhile.
    if (!editorActive()) return;
    pressed_ = true;
    press_ = point;
    pressW_ = w;
    pressH_ = h;
}

void VideoSpeakerPageModel::editorMove(CropPoint point)
{
    if (!pressed_) return;
    // Computed each time from the saved crop and the point of the press, not from the last draft,
    // so rounding does not add up over many moves. No result leaves the draft as it is.
    if (auto updated = editor_.drag(savedCrop(), press_, point, pressW_, pressH_)) setDraft(*updated);
}

void VideoSpeakerPageModel::editorCancel()
{
    if (!pressed_) return;
    pressed_ = false;
    editor_.cancel();
    setDraft(std::nullopt);
}

void VideoSpeakerPageModel::editorRelease(CropPoint point)
{
    if (!pressed_) return;
    pressed_ = false;
    // The editor needs the draft to judge the release, so it is cleared only at the end. A
    // finished drag sends its crop; a chosen tile is first turned into a crop of the grid, and one
    // that yields none sends nothing.
    const auto end = editor_.release(raster(), draft_, press_, point, pressW_, pressH_);
    if (end.done) pageCropSend(model_, *end.done, std::nullopt);
    if (end.tile)
        if (auto tileCrop = VideoCrop::tileOf(raster(), *end.tile)) pageCropSend(model_, *tileCrop, std::nullopt);
    setDraft(std::nullopt);
}

} // namespace kelvane
