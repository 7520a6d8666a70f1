import QtQuick
import "Farben.js" as F

// A level meter: the falling bar and the hold mark. It reads the level from `lesen()`
// ([bar, hold], 0 to 1) on a timer of at most 30 Hz, and only while it is visible.
Item {
    id: pegel
    property var lesen: function () { return [0, 0] }
    property real bar: 0
    property real hold: 0
    implicitHeight: 8
    implicitWidth: 90

    Timer {
        interval: 34
        repeat: true
        running: pegel.visible
        triggeredOnStart: true
        onTriggered: {
            var v = pegel.lesen()
            pegel.bar = v[0]
            pegel.hold = v[1]
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: F.karte(palette)
    }
    Rectangle {
        height: parent.height
        radius: height / 2
        width: Math.max(0, Math.min(1, pegel.bar)) * parent.width
        color: pegel.bar > 0.9 ? "#d32f2f" : pegel.bar > 0.7 ? "#d4a900" : "#2e9d4f"
    }
    Rectangle {
        visible: pegel.hold > 0.01
        width: 2
        height: parent.height
        x: Math.max(0, Math.min(1, pegel.hold)) * (parent.width - width)
        color: palette.windowText
    }
}
