import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The level meter of the audio pages: the falling bar in its green, yellow and red zones, the
// held peak, the grid at -20, -12 and -6 dB, the scale (not compact) and the number. It asks
// `reader()` for its picture on the meters' shared clock (LevelPacer, at most 30 Hz) while visible
// in a window that is shown and not minimised; feeding it redraws nothing, and a picture like
// the last one changes nothing.
RowLayout {
    id: meter
    // A function returning the picture: {green, yellow, red, mark, markX, markTone, number, numberTone, access}.
    required property var reader
    property bool compact: false
    property var picture: ({green: 0, yellow: 0, red: 0, mark: false, markX: 0, markTone: "green",
                         number: "–∞ dB", numberTone: "secondary", access: "kein Signal"})
    // Visible in a window that is shown and not minimised.
    readonly property bool showing: visible && Window.visibility !== Window.Hidden
                                   && Window.visibility !== Window.Minimized
    // Whether this meter is counted among the clock's readers.
    property bool counted: false
    spacing: Theme.space
    Layout.topMargin: compact ? 3 : 0
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTranslate("Kelvane", "Pegel")
    Accessible.description: meter.picture.access

    function read() {
        // Qt 6.4's qmllint takes a function held in a property for a value that may not be one.
        var fresh = meter.reader() // qmllint disable type
        for (var key in fresh) {
            if (fresh[key] !== meter.picture[key]) {
                meter.picture = fresh
                return
            }
        }
    }
    function signIn() {
        if (meter.showing === meter.counted) return
        meter.counted = meter.showing
        LevelPacer.listener += meter.showing ? 1 : -1
        if (meter.showing) meter.read()
    }
    onShowingChanged: signIn()
    Component.onCompleted: signIn()
    Component.onDestruction: if (meter.counted) LevelPacer.listener -= 1
    Connections {
        target: LevelPacer
        enabled: meter.counted
        function onTick() { meter.read() }
    }

    ColumnLayout {
        spacing: Theme.hairSpace
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        Item {
            id: canvas
            Layout.fillWidth: true
            implicitHeight: meter.compact ? Theme.levelBarCompact : Theme.levelBar
            Rectangle {
                id: spur
                anchors.fill: parent
                radius: Theme.levelRadius
                color: Theme.toneFill("secondary", palette, Theme.levelTrackShare)
                clip: true
                Rectangle {
                    width: meter.picture.green * canvas.width
                    height: parent.height
                    color: Theme.green
                    visible: width > 0
                }
                Rectangle {
                    x: 0.8 * canvas.width
                    width: Math.max(0, meter.picture.yellow - 0.8) * canvas.width
                    height: parent.height
                    color: Theme.yellow
                    visible: meter.picture.yellow > 0
                }
                Rectangle {
                    x: 0.95 * canvas.width
                    width: Math.max(0, meter.picture.red - 0.95) * canvas.width
                    height: parent.height
                    color: Theme.red
                    visible: meter.picture.red > 0
                }
                Rectangle {
                    visible: meter.picture.mark
                    width: Theme.holdMark
                    height: parent.height
                    x: Math.min(meter.picture.markX * canvas.width, canvas.width - Theme.holdMark)
                    color: Theme.colour(meter.picture.markTone, palette)
                }
                Repeater {
                    model: [2 / 3, 0.8, 0.9]
                    Rectangle {
                        id: lineItem
                        required property real modelData
                        x: lineItem.modelData * canvas.width // qmllint disable unqualified
                        width: Theme.line
                        height: canvas.height // qmllint disable unqualified
                        color: Theme.text(palette, Theme.levelGridShare)
                    }
                }
            }
        }
        Item {
            visible: !meter.compact
            Layout.fillWidth: true
            implicitHeight: Theme.levelScale
            Repeater {
                model: [-60, -40, -30, -20, -12, -6, -3, 0]
                Text {
                    required property int modelData
                    text: modelData === 0 ? "0" : String(modelData)
                    font.pixelSize: Theme.levelScaleFont
                    font.family: "monospace"
                    color: Theme.colour("tertiary", palette)
                    y: 5 - height / 2 + 3
                    x: (modelData + 60) / 60 * parent.width - width / 2
                }
            }
        }
    }
    Label {
        text: meter.picture.number
        font.pixelSize: Theme.smallFont
        font.family: "monospace"
        color: Theme.colour(meter.picture.numberTone, palette)
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: Theme.levelNumberWidth
        Layout.alignment: Qt.AlignTop
    }
}
