import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The maker's four apps as tiles joined by dashed lines, this one highlighted. Positions are
// shares of the offered size; the tiles keep theirs.
Item {
    id: picture
    // "translation", "presenter", "show" or "bridge".
    required property string ownApp
    readonly property var apps: [
        {art: "translation", name: qsTranslate("Kelvane", "Übersetzung"), extra: qsTranslate("Kelvane", "KI-Brain"),
         symbol: "globe", colour: "#007aff", x: 0.5, y: 0.4},
        {art: "presenter", name: "Presenter", extra: "", symbol: "rectangle.on.rectangle", colour: "#5856d6", x: 0.16, y: 0.16},
        {art: "show", name: "Show", extra: "", symbol: "light.beacon.max.fill", colour: "#af52de", x: 0.84, y: 0.16},
        {art: "bridge", name: "Bridge", extra: "", symbol: "metronome.fill", colour: "#30b0c7", x: 0.5, y: 0.9}
    ]
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTranslate("Kelvane", "Schaubild: Presenter, Show, Bridge und Übersetzung (KI-Brain) sprechen direkt miteinander. Diese App:") + " " + ownName() + "."

    function ownName() {
        for (var i = 0; i < apps.length; ++i)
            if (apps[i].art === ownApp) return apps[i].name
        return ""
    }

    Canvas {
        id: lines
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = picture.palette.mid
            ctx.lineWidth = 2
            ctx.lineCap = "butt"
            ctx.lineJoin = "miter"
            ctx.miterLimit = 10
            ctx.setLineDash([5, 4])
            var middle = picture.apps[0]
            ctx.beginPath()
            for (var i = 1; i < picture.apps.length; ++i) {
                ctx.moveTo(middle.x * width, middle.y * height)
                ctx.lineTo(picture.apps[i].x * width, picture.apps[i].y * height)
            }
            ctx.stroke()
        }
    }
    Repeater {
        model: picture.apps
        delegate: ColumnLayout {
            id: app
            required property var modelData
            readonly property bool own: modelData.art === picture.ownApp // qmllint disable unqualified
            readonly property real tileSize: own ? Theme.diagramOwnTile : Theme.diagramTile
            spacing: Theme.tightSpace
            x: modelData.x * picture.width - width / 2 // qmllint disable unqualified
            y: modelData.y * picture.height - height / 2 // qmllint disable unqualified
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: app.tileSize + 8
                implicitHeight: app.tileSize + 8
                SymbolTile {
                    anchors.centerIn: parent
                    symbol: app.modelData.symbol
                    colour: app.own ? app.modelData.colour : Qt.rgba(0.55, 0.55, 0.58, 0.55)
                    size: app.tileSize
                }
                Rectangle {
                    anchors.fill: parent
                    radius: app.tileSize * Theme.tileRounding + 4
                    color: "transparent"
                    border.width: Theme.activeRing
                    border.color: app.own ? palette.highlight : "transparent"
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: app.modelData.name + (app.modelData.extra !== "" ? " (" + app.modelData.extra + ")" : "")
                font.bold: app.own
                font.pixelSize: app.own ? Theme.bodyFont : Theme.smallFont
                color: app.own ? palette.windowText : Theme.colour("secondary", palette)
            }
            Label {
                visible: app.own
                Layout.alignment: Qt.AlignHCenter
                text: qsTranslate("Kelvane", "diese App")
                font.pixelSize: Theme.tinyFont
                color: palette.highlight
            }
        }
    }
}
