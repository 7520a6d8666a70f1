#include "app/videospeaker/VideoSpeakerPageModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QtGlobal>
#include <stdexcept>

#include "app/base/UiText.hpp"

namespace kelvane {

namespace {

std::string pageTimeOfDay(double t)
{
    const QLocale locale;
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    // The long style carries the time zone; the row shows the time alone.
    pattern.remove('t');
    const QTime clockTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000)).time();
    return locale.toString(clockTime, pattern.trimmed()).toStdString();
}

QVariantMap pageEntry(const QString& text, const QString& tag) { return {{"text", text}, {"tag", tag}}; }

QString pageQ(const std::string& text) { return QString::fromStdString(text); }

} // namespace

VideoSpeakerPageModel::VideoSpeakerPageModel(AppModel& model, QObject* parent,
                                             std::function<std::string(double)> timeOfDay)
    : QObject(parent), model_(model), timeOfDay_(timeOfDay ? std::move(timeOfDay) : pageTimeOfDay)
{
    auto all = [this] {
        Q_EMIT bildChanged();
        Q_EMIT zustandChanged();
        Q_EMIT ausschnittChanged();
        Q_EMIT brandsChanged();
        Q_EMIT editorChanged();
        sequenceSource();
    };
    connect(&model_, &AppModel::videoSpeakerChanged, this, all);
    connect(&model_, &AppModel::ndiSourcesChanged, this, &VideoSpeakerPageModel::bildChanged);
    connect(&model_, &AppModel::changeFailuresChanged, this, &VideoSpeakerPageModel::bildChanged);
    connect(&model_, &AppModel::ndiSearchingChanged, this, &VideoSpeakerPageModel::bildChanged);
    connect(&model_, &AppModel::serverRunningChanged, this, &VideoSpeakerPageModel::zustandChanged);
    for (auto signal : {&AppModel::videoVorschauChanged, &AppModel::videoPreviewSourceChanged,
                        &AppModel::videoFacesChanged, &AppModel::videoPreviewMissingChanged}) {
        connect(&model_, signal, this, &VideoSpeakerPageModel::ausschnittChanged);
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
    for (auto* timer : {&statusTimer_, &previewTimer_, &brandsTimer_})
        if (*timer) (*timer)->cancel();
}

VideoSpeakerSettings VideoSpeakerPageModel::settings() const
{
    return model_.videoSpeaker() ? model_.videoSpeaker()->settings : VideoSpeakerSettings{};
}

VideoSpeakerStatus VideoSpeakerPageModel::status() const
{
    return model_.videoSpeaker() ? model_.videoSpeaker()->status : VideoSpeakerStatus{};
}

CropTexts::SourceSize VideoSpeakerPageModel::quelle() const
{
    const QSizeF preview = model_.videoPreviewSource();
    if (preview.width() > 0) return {preview.width(), preview.height()};
    const auto s = status();
    return {static_cast<double>(s.pictureWidth), static_cast<double>(s.pictureHeight)};
}

VideoRaster VideoSpeakerPageModel::raster() const { return CropTexts::raster(settings()); }

VideoCrop VideoSpeakerPageModel::gespeichert() const { return settings().crop; }

VideoCrop VideoSpeakerPageModel::shownKinds() const { return draft_.value_or(gespeichert()); }

std::optional<DetectionDisplay> VideoSpeakerPageModel::detection() const
{
    if (!settings().enabled) return std::nullopt;
    return DetectionDisplay{status(), model_.videoFaces()};
}

double VideoSpeakerPageModel::seitenverhaeltnis() const
{
    const auto q = quelle();
    return q.width > 0 && q.height > 0 ? q.width / q.height : 16.0 / 9.0;
}

QString VideoSpeakerPageModel::platzhalter() const
{
    const auto& video = model_.videoSpeaker();
    return pageQ(CropTexts::platzhalter(settings(), video.has_value(), video && video->ndiAvailable));
}

QVariantMap VideoSpeakerPageModel::bild() const
{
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
    int index = -1;
    for (int i = 0; i < sources.size(); ++i)
        if (sources[i].toMap().value("tag").toString() == pageQ(s.ndiSource)) {
            index = i;
            break;
        }
    return {{"engineDa", model_.videoSpeaker().has_value()},
            {"enabled", s.enabled},
            {"quellen", sources},
            {"quelleIndex", index},
            {"ndiSucht", model_.ndiSearching()},
            {"fehler", pageQ(model_.changeFailure("video"))}};
}

QVariantMap VideoSpeakerPageModel::zustand() const
{
    const auto s = settings();
    const auto st = status();
    const bool ndi = model_.videoSpeaker() && model_.videoSpeaker()->ndiAvailable;
    const auto row = DetectionTexts::zustandText(s, st, ndi);
    const QLocale locale;
    const QString cost =
        locale.toCurrencyString(st.usd, "$", 2) + uiText(QT_TRANSLATE_NOOP("Kelvane", " · %1 Bilder diese Sitzung"))
                                                      .arg(QString::number(static_cast<qlonglong>(st.requestCount)));
    NumberFormat format{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
    return {{"text", pageQ(row.text)},
            {"tone", pageQ(std::string(toString(row.tone)))},
            {"enabled", s.enabled},
            {"sprecher", pageQ(DetectionTexts::speakerText(st))},
            {"wechsel", pageQ(DetectionTexts::switchText(st, timeOfDay_, format))},
            {"kosten", cost},
            {"grenze", st.costsLimitReached},
            {"keinSchluessel", !st.available},
            {"adminAktiv", model_.serverRunning()}};
}

QVariantMap VideoSpeakerPageModel::ausschnitt() const
{
    const auto s = settings();
    const VideoRaster r = raster();
    const VideoCrop a = shownKinds();
    const auto q = quelle();
    QVariantList templates;
    int rasterIndex = 0;
    const auto entries = CropTexts::rasterTemplates();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        templates << pageEntry(pageQ(entries[i].title), pageQ(entries[i].key));
        if (entries[i].key == r.name()) rasterIndex = static_cast<int>(i);
    }
    const std::string decimal = QLocale().decimalPoint().toStdString();
    return {{"editorAktiv", editorAktiv()},
            {"platzhalter", platzhalter()},
            {"hatBild", !model_.videoVorschau().isNull()},
            {"seitenverhaeltnis", seitenverhaeltnis()},
            {"vorlagen", templates},
            {"rasterIndex", rasterIndex},
            {"x", pageQ(CropTexts::percentText(a.x, decimal))},
            {"y", pageQ(CropTexts::percentText(a.y, decimal))},
            {"b", pageQ(CropTexts::percentText(a.b, decimal))},
            {"h", pageQ(CropTexts::percentText(a.h, decimal))},
            {"titel", pageQ(CropTexts::choiceTitle(r, a, q))},
            {"zuruecksetzen", CropTexts::resetPossible(s)},
            {"zuSchmal", pageQ(CropTexts::tooNarrow(a, q).value_or(""))},
            {"erkennungAn", s.enabled}};
}

QVariantList VideoSpeakerPageModel::brandsList() const
{
    QVariantList out;
    for (const auto& brand : DetectionTexts::brands(status(), jetzt()))
        out << QVariantMap{{"text", pageQ(brand.text)}, {"tone", pageQ(std::string(toString(brand.tone)))}};
    return out;
}

QString VideoSpeakerPageModel::editorValue() const
{
    const VideoCrop a = shownKinds();
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "x %1, y %2, Breite %3, Höhe %4 Prozent"))
        .arg(QString::number(a.x, 'f', 0), QString::number(a.y, 'f', 0), QString::number(a.b, 'f', 0),
             QString::number(a.h, 'f', 0));
}

void VideoSpeakerPageModel::shown(bool on)
{
    if (on == shown_) return;
    if (!on) {
        stoppen();
        return;
    }
    shown_ = true;
    ++visibility_;
    if (model_.ndiSources().empty()) model_.searchNDISources();
    statusStep();
    previewStart();
    brandsTimer_ = model_.clock().after(brandsPacer, [this] { brandsStep(); });
}

void VideoSpeakerPageModel::stoppen()
{
    shown_ = false;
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
    setDraft(std::nullopt);
    model_.videoPreviewClear();
}

void VideoSpeakerPageModel::statusStep()
{
    const auto token = visibility_;
    QPointer<VideoSpeakerPageModel> self(this);
    model_.videoSpeakerLaden([self, token] {
        if (!self || !self->shown_ || token != self->visibility_) return;
        self->statusTimer_ = self->model_.clock().after(statusPacer, [self] {
            if (self) self->statusStep();
        });
    });
}

void VideoSpeakerPageModel::previewStart()
{
    const auto run = ++previewRun_;
    previewSource_ = settings().ndiSource;
    if (previewTimer_) previewTimer_->cancel();
    model_.videoPreviewClear();
    previewStep(run);
}

void VideoSpeakerPageModel::previewStep(std::uint64_t run)
{
    QPointer<VideoSpeakerPageModel> self(this);
    model_.videoPreviewLaden([self, run] {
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
    brandsTimer_ = model_.clock().after(brandsPacer, [this] { brandsStep(); });
}

void VideoSpeakerPageModel::sequenceSource()
{
    if (shown_ && previewSource_ != settings().ndiSource) previewStart();
}

void VideoSpeakerPageModel::setEnabled(bool on)
{
    if (!model_.videoSpeaker()) return;
    model_.videoSpeakerChange(on, std::nullopt);
}

void VideoSpeakerPageModel::setSource(const QString& name)
{
    if (!model_.videoSpeaker()) return;
    model_.videoSpeakerChange(std::nullopt, name.toStdString());
}

namespace {

void pageCropSend(AppModel& model, std::optional<VideoCrop> ausschnitt, std::optional<std::string> raster)
{
    try {
        model.videoCropChange(std::move(ausschnitt), std::move(raster));
    } catch (const std::runtime_error& e) {
        // Nothing was sent; the fields show the stored values again.
        qWarning("Ausschnitt nicht gesendet: %s", e.what());
    }
}

} // namespace

void VideoSpeakerPageModel::setRaster(const QString& key)
{
    const std::string k = key.toStdString();
    if (k == "1x1")
        pageCropSend(model_, VideoCrop::full, k);
    else
        pageCropSend(model_, std::nullopt, k);
}

void VideoSpeakerPageModel::setPercent(const QString& field, const QString& text)
{
    const auto wert = CropTexts::percentRead(text.toStdString(), QLocale().decimalPoint().toStdString());
    if (wert) {
        const VideoCrop basis = model_.videoSpeaker() ? gespeichert() : shownKinds();
        pageCropSend(model_, CropTexts::withValue(basis, field.toStdString(), *wert), std::nullopt);
    }
    // The field shows the clamped value, also when the stored crop did not change.
    Q_EMIT ausschnittChanged();
}

void VideoSpeakerPageModel::zuruecksetzen() { pageCropSend(model_, VideoCrop::full, std::string("1x1")); }

void VideoSpeakerPageModel::setDraft(std::optional<VideoCrop> draft)
{
    if (draft == draft_) return;
    draft_ = std::move(draft);
    Q_EMIT ausschnittChanged();
    Q_EMIT editorChanged();
}

void VideoSpeakerPageModel::editorPrint(CropPoint point, double w, double h)
{
    if (!editorAktiv()) return;
    pressed_ = true;
    print_ = point;
    printW_ = w;
    printH_ = h;
}

void VideoSpeakerPageModel::editorMove(CropPoint point)
{
    if (!pressed_) return;
    if (auto updated = editor_.drag(gespeichert(), print_, point, printW_, printH_)) setDraft(*updated);
}

void VideoSpeakerPageModel::editorCancel()
{
    if (!pressed_) return;
    pressed_ = false;
    editor_.cancel();
    setDraft(std::nullopt);
}

void VideoSpeakerPageModel::editorLos(CropPoint point)
{
    if (!pressed_) return;
    pressed_ = false;
    const auto end = editor_.release(raster(), draft_, print_, point, printW_, printH_);
    if (end.done) pageCropSend(model_, *end.done, std::nullopt);
    if (end.tile)
        if (auto kachel = VideoCrop::tileOf(raster(), *end.tile)) pageCropSend(model_, *kachel, std::nullopt);
    setDraft(std::nullopt);
}

} // namespace kelvane
