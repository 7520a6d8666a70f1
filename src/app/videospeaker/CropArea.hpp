#pragma once

// The crop editor's surface on the page: the preview picture (or the placeholder), the grid
// with its tile titles, the detection overlay, the dimming outside the crop, the crop's border
// and its eight handles, painted from the page model; its mouse goes to the page model.
//
// Thread safety: an item of the GUI thread.

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

#include <QtQml/qqmlregistration.h>

#include "app/videospeaker/VideoSpeakerPageModel.hpp"

namespace kelvane {

class CropArea : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvane::VideoSpeakerPageModel* pageModel READ pageModel WRITE setPage NOTIFY pageModelChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)

public:
    // The fixed colours of the surface; the accent comes from the palette.
    static const QColor dark;
    static const QColor amber;
    static const QColor green;
    static const QColor red;

    explicit CropArea(QQuickItem* parent = nullptr);

    VideoSpeakerPageModel* pageModel() const { return page_; }
    void setPage(VideoSpeakerPageModel* pageModel);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& colour);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pageModelChanged();
    void accentChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<VideoSpeakerPageModel> page_;
    QMetaObject::Connection connection_;
    QColor accent_{"#007aff"};
};

} // namespace kelvane
