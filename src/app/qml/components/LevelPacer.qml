pragma Singleton
import QtQuick

// The one redraw clock of the window's level meters: every meter on screen reads its level on
// the same tick, so the window draws one frame for all of them, at most 30 a second however
// many meters a page shows (a clock of each meter's own drew a frame for each in turn). It runs
// while at least one meter is shown in a window that is shown and not minimised.
QtObject {
    id: pacer
    // The meters that read on the clock now.
    property int listener: 0
    signal tick()
    readonly property Timer timer: Timer {
        objectName: "pegelTakt"
        interval: 1000 / 30
        repeat: true
        running: pacer.listener > 0
        onTriggered: pacer.tick()
    }
}
