import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The bar's last tile: a new card, with the number of cards there are.
Item {
    id: createTile
    required property int cardCount
    signal createRequested()
    implicitHeight: Math.max(150, column.implicitHeight + 28)
    implicitWidth: Theme.speakerTileWidth

    Canvas {
        id: frame
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        readonly property color strokeColour: Theme.text(palette, Theme.secondaryShare * 0.5)
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = strokeColour
            ctx.lineWidth = 1
            ctx.setLineDash([5, 4])
            var r = Theme.cardRadius
            ctx.beginPath()
            ctx.roundedRect(0.5, 0.5, width - 1, height - 1, r, r)
            ctx.stroke()
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: createTile.createRequested()
    }
    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: Theme.smallSpace
        Canvas {
            width: Theme.speakerFace
            height: Theme.speakerFace
            Layout.alignment: Qt.AlignHCenter
            readonly property color strokeColour: palette.windowText
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = strokeColour
                ctx.lineWidth = 2
                ctx.setLineDash([2.5, 2])
                ctx.beginPath()
                ctx.arc(28, 28, 27, 0, 2 * Math.PI)
                ctx.stroke()
            }
            Image {
                anchors.centerIn: parent
                source: Theme.symbol("plus", palette.windowText.toString())
                sourceSize.width: Theme.largeSymbol * Theme.symbolScale
                sourceSize.height: Theme.largeSymbol * Theme.symbolScale
                width: Theme.largeSymbol
                height: Theme.largeSymbol
            }
        }
        Label {
            text: qsTranslate("Kelvane", "Sprecher anlegen")
            font.bold: true
            font.pixelSize: Theme.nameFont
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            // German has no plural lookup of its own: one card is worded apart.
            text: createTile.cardCount === 1 ? qsTranslate("Kelvane", "1 Karte")
                                       : qsTranslate("Kelvane", "%n Karten", "", createTile.cardCount)
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
