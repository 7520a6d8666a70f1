import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The level meter of the audio pages: the falling bar in its green, yellow and red zones, the
// held peak, the grid at -20, -12 and -6 dB, the scale (not compact) and the number. It asks
// `lesen()` for its picture on the meters' shared clock (PegelTakt, at most 30 Hz) while visible
// in a window that is shown and not minimised; feeding it redraws nothing, and a picture like
// the last one changes nothing.
RowLayout {
    id: meter
    // A function returning the picture: {gruen, gelb, rot, marke, markeX, markeTone, zahl, zahlTone, zugang}.
    required property var lesen
    property bool compact: false
    property var bild: ({gruen: 0, gelb: 0, rot: 0, marke: false, markeX: 0, markeTone: "green",
                         zahl: "–∞ dB", zahlTone: "secondary", zugang: "kein Signal"})
    // Visible in a window that is shown and not minimised.
    readonly property bool laeuft: visible && Window.visibility !== Window.Hidden
                                   && Window.visibility !== Window.Minimized
    // Whether this meter is counted among the clock's readers.
    property bool angemeldet: false
    spacing: Theme.space
    Layout.topMargin: compact ? 3 : 0
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTranslate("Kelvane", "Pegel")
    Accessible.description: meter.bild.zugang

    function read() {
        // Qt 6.4's qmllint takes a function held in a property for a value that may not be one.
        var neu = meter.lesen() // qmllint disable type
        for (var key in neu) {
            if (neu[key] !== meter.bild[key]) {
                meter.bild = neu
                return
            }
        }
    }
    function signIn() {
        if (meter.laeuft === meter.angemeldet) return
        meter.angemeldet = meter.laeuft
        PegelTakt.listener += meter.laeuft ? 1 : -1
        if (meter.laeuft) meter.read()
    }
    onLaeuftChanged: signIn()
    Component.onCompleted: signIn()
    Component.onDestruction: if (meter.angemeldet) PegelTakt.listener -= 1
    Connections {
        target: PegelTakt
        enabled: meter.angemeldet
        function onSchritt() { meter.read() }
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
                    width: meter.bild.gruen * canvas.width
                    height: parent.height
                    color: Theme.green
                    visible: width > 0
                }
                Rectangle {
                    x: 0.8 * canvas.width
                    width: Math.max(0, meter.bild.gelb - 0.8) * canvas.width
                    height: parent.height
                    color: Theme.yellow
                    visible: meter.bild.gelb > 0
                }
                Rectangle {
                    x: 0.95 * canvas.width
                    width: Math.max(0, meter.bild.rot - 0.95) * canvas.width
                    height: parent.height
                    color: Theme.red
                    visible: meter.bild.rot > 0
                }
                Rectangle {
                    visible: meter.bild.marke
                    width: Theme.holdMark
                    height: parent.height
                    x: Math.min(meter.bild.markeX * canvas.width, canvas.width - Theme.holdMark)
                    color: Theme.colour(meter.bild.markeTone, palette)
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
        text: meter.bild.zahl
        font.pixelSize: Theme.smallFont
        font.family: "monospace"
        color: Theme.colour(meter.bild.zahlTone, palette)
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: Theme.levelNumberWidth
        Layout.alignment: Qt.AlignTop
    }
}
