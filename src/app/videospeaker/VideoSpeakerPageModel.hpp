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
    Q_PROPERTY(QVariantMap bild READ bild NOTIFY bildChanged)
    Q_PROPERTY(QVariantMap zustand READ zustand NOTIFY zustandChanged)
    Q_PROPERTY(QVariantMap ausschnitt READ ausschnitt NOTIFY ausschnittChanged)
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

    QVariantMap bild() const;
    QVariantMap zustand() const;
    QVariantMap ausschnitt() const;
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
    Q_INVOKABLE void zuruecksetzen();
    // The admin's own picture tab; its settings have no section there.
    Q_INVOKABLE void adminOpen() { model_.openAdmin("video"); }

    // The editor's mouse, in its points; `w` × `h` is its size when the press came.
    void editorPrint(CropPoint point, double w, double h);
    void editorMove(CropPoint point);
    void editorLos(CropPoint point);
    // The drag ended without a release of ours: nothing is sent.
    void editorCancel();

    // What the editor draws.
    bool shownNow() const { return shown_; }
    bool editorAktiv() const { return model_.videoSpeaker().has_value(); }
    const QImage& vorschau() const { return model_.videoVorschau(); }
    QString platzhalter() const;
    VideoRaster raster() const;
    // The committed crop of the settings.
    VideoCrop gespeichert() const;
    // The draft while a drag runs, else the committed crop.
    VideoCrop shownKinds() const;
    const std::optional<VideoCrop>& draft() const { return draft_; }
    std::optional<DetectionDisplay> detection() const;
    double jetzt() const { return model_.clock().now(); }
    double seitenverhaeltnis() const;

Q_SIGNALS:
    void bildChanged();
    void zustandChanged();
    void ausschnittChanged();
    void brandsChanged();
    // The editor's picture changed: crop, draft, grid, preview, faces or status.
    void editorChanged();

private:
    VideoSpeakerSettings settings() const;
    VideoSpeakerStatus status() const;
    CropTexts::SourceSize quelle() const;
    void statusStep();
    void previewStart();
    void previewStep(std::uint64_t run);
    void brandsStep();
    void sequenceSource();
    void setDraft(std::optional<VideoCrop> draft);
    void stoppen();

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
    CropPoint print_;
    double printW_ = 0;
    double printH_ = 0;
    bool pressed_ = false;
};

} // namespace kelvane
