#pragma once

// What the page "Sprecher über das Bild" binds to: the switch and the picture source, the crop
// group around the editor (grid, percent values, choice title, the too-narrow warning, the
// detection row), the state rows, and the editor's drawing and mouse work. Everything comes
// from the app model's copy of the engine's speaker-by-picture state; the page keeps only the
// crop being dragged.
//
// While the page shows, two polls run on the app model's clock: the state every 2 seconds and a
// preview picture every half second (restarted, with the picture cleared, whenever the chosen
// source changes), and the detection row is redrawn every second. Each poll asks again only
// after its answer came back; leaving the page stops both, drops their answers and clears the
// preview.
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/videospeaker/CropEditor.hpp"
#include "app/videospeaker/CropTexts.hpp"
#include "app/videospeaker/DetectionTexts.hpp"

namespace kelvane {

class VideoSpeakerPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(QVariantMap phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QVariantMap crop READ crop NOTIFY cropChanged)
    Q_PROPERTY(QVariantList brands READ brandsList NOTIFY brandsChanged)
    Q_PROPERTY(QString editorValue READ editorValue NOTIFY editorChanged)

public:
    static constexpr double statusPacer = 2.0;
    static constexpr double previewPacer = 0.5;
    static constexpr double brandsPacer = 1.0;

    // `timeOfDay` writes a time of day for the last-change row; none: the locale's.
    explicit VideoSpeakerPageModel(AppModel& model, QObject* parent = nullptr,
                                   std::function<std::string(double)> timeOfDay = {});
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static VideoSpeakerPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~VideoSpeakerPageModel() override;

    QVariantMap picture() const;
    QVariantMap phase() const;
    QVariantMap crop() const;
    QVariantList brandsList() const;
    QString editorValue() const;

    // The page came on screen or left it.
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setSource(const QString& name);
    Q_INVOKABLE void ndiSearch() { model_.searchNDISources(); }
    Q_INVOKABLE void setRaster(const QString& key);
    // `field` is "x", "y", "b" or "h"; `text` as typed, in the locale's format.
    Q_INVOKABLE void setPercent(const QString& field, const QString& text);
    Q_INVOKABLE void cropReset();
    // The admin's own picture tab; its settings have no section there.
    Q_INVOKABLE void adminOpen() { model_.openAdmin("video"); }

    // The editor's mouse, in its points; `w` × `h` is its size when the press came.
    void editorPress(CropPoint point, double w, double h);
    void editorMove(CropPoint point);
    void editorRelease(CropPoint point);
    // The drag ended without a release of ours: nothing is sent.
    void editorCancel();

    // What the editor draws.
    bool shownNow() const { return shown_; }
    bool editorActive() const { return model_.videoSpeaker().has_value(); }
    const QImage& preview() const { return model_.videoPreview(); }
    QString placeholder() const;
    VideoRaster raster() const;
    // The committed crop of the settings.
    VideoCrop savedCrop() const;
    // The draft while a drag runs, else the committed crop.
    VideoCrop shownCrop() const;
    const std::optional<VideoCrop>& draft() const { return draft_; }
    std::optional<DetectionDisplay> detection() const;
    double now() const { return model_.clock().now(); }
    double aspectRatio() const;

Q_SIGNALS:
    void pictureChanged();
    void phaseChanged();
    void cropChanged();
    void brandsChanged();
    // The editor's picture changed: crop, draft, grid, preview, faces or status.
    void editorChanged();

private:
    VideoSpeakerSettings settings() const;
    VideoSpeakerStatus status() const;
    CropTexts::SourceSize sourceSize() const;
    void statusStep();
    void previewStart();
    void previewStep(std::uint64_t run);
    void brandsStep();
    void sequenceSource();
    void setDraft(std::optional<VideoCrop> draft);
    void stop();

    AppModel& model_;
    std::function<std::string(double)> timeOfDay_;
    bool shown_ = false;
    // Raised when the page leaves, so a poll's late answer schedules nothing.
    std::uint64_t visibility_ = 0;
    // Raised when the preview poll restarts for another source.
    std::uint64_t previewRun_ = 0;
    std::optional<std::string> previewSource_;
    ClockTimerPtr statusTimer_;
    ClockTimerPtr previewTimer_;
    ClockTimerPtr brandsTimer_;

    CropEditor editor_;
    std::optional<VideoCrop> draft_;
    CropPoint press_;
    double pressW_ = 0;
    double pressH_ = 0;
    bool pressed_ = false;
};

} // namespace kelvane
