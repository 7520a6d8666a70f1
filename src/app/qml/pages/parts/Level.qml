import QtQuick
import Kelvane

// A level meter: the falling bar and the hold mark. It reads the level from `reader()`
// ([bar, hold], 0 to 1) on the meters' shared clock (LevelPacer, at most 30 Hz), and only while
// it is visible in a window that is shown and not minimised. A value that did not change
// changes no property, so a silent meter repaints nothing.
Item {
    id: level
    property var reader: function () { return [0, 0] }
    property real bar: 0
    property real hold: 0
    // Visible in a window that is shown and not minimised.
    readonly property bool showing: visible && Window.visibility !== Window.Hidden
                                   && Window.visibility !== Window.Minimized
    // Whether this meter is counted among the clock's readers.
    property bool counted: false
    implicitHeight: Theme.meterHeight
    implicitWidth: Theme.meterWidth

    function read() {
        // Qt 6.4's qmllint takes a function held in a property for a value that may not be one.
        var v = level.reader() // qmllint disable type
        level.bar = v[0]
        level.hold = v[1]
    }
    function signIn() {
        if (level.showing === level.counted) return
        level.counted = level.showing
        LevelPacer.listener += level.showing ? 1 : -1
        if (level.showing) level.read()
    }
    onShowingChanged: signIn()
    Component.onCompleted: signIn()
    Component.onDestruction: if (level.counted) LevelPacer.listener -= 1
    Connections {
        target: LevelPacer
        enabled: level.counted
        function onTick() { level.read() }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.cardBackground(palette)
    }
    Rectangle {
        height: parent.height
        radius: height / 2
        width: Math.max(0, Math.min(1, level.bar)) * parent.width
        color: level.bar > 0.9 ? Theme.red : level.bar > 0.7 ? Theme.yellow : Theme.green
    }
    Rectangle {
        visible: level.hold > 0.01
        width: Theme.holdMark
        height: parent.height
        x: Math.max(0, Math.min(1, level.hold)) * (parent.width - width)
        color: palette.windowText
    }
}
