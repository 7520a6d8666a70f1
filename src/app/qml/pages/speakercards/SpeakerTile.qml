import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A tile of the "Wer spricht?" bar: the badge with a ring while it is the current choice, the
// name, the voice in a capsule and a state line; a click chooses, the pencil edits.
Item {
    id: tile
    // A row of SpeakerCardsPageModel.tiles: mode, kind, name, voice, row, active, highlight,
    // editable, initial, colour, photo.
    required property var entry
    signal picked(string mode)
    signal edit(string mode)
    // The right click: the bar opens its one context menu for this tile.
    signal menu(string mode)

    readonly property bool active: entry.active
    readonly property color accent: palette.highlight
    implicitHeight: column.implicitHeight + 22
    implicitWidth: Theme.speakerTileWidth

    Accessible.role: Accessible.Button
    Accessible.name: entry.name + ", " + entry.voice + ", " + (active ? qsTranslate("Kelvane", "spricht gerade") : entry.row)
    Accessible.selected: active

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: tile.active ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.12) : palette.base
        border.color: tile.active ? tile.accent : Theme.text(palette, 0.2)
        border.width: tile.active ? 2 : 1
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton && tile.entry.editable) tile.menu(tile.entry.mode)
            else if (mouse.button === Qt.LeftButton) tile.picked(tile.entry.mode)
        }
    }
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.space
        anchors.rightMargin: Theme.space
        anchors.topMargin: Theme.roomySpace
        spacing: Theme.smallSpace
        SpeakerFace {
            kind: tile.entry.kind
            initial: tile.entry.initial
            colour: tile.entry.colour
            photo: tile.entry.photo
            size: 56
            Layout.alignment: Qt.AlignHCenter
            // The ring lies over the layout, so a tile's items never move when it becomes active.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -Theme.tightSpace
                radius: width / 2
                color: "transparent"
                border.width: Theme.activeRing
                border.color: tile.active ? tile.accent : "transparent"
            }
        }
        Label {
            text: tile.entry.name
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.nameFont
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            id: voice
            text: tile.entry.voice
            textFormat: Text.PlainText
            font.pixelSize: Theme.smallFont
            font.weight: Font.Medium
            elide: Text.ElideRight
            leftPadding: Theme.space
            rightPadding: Theme.space
            topPadding: Theme.hairSpace
            bottomPadding: Theme.hairSpace
            color: tile.entry.highlight ? Theme.orange : Theme.colour("secondary", palette)
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            background: Rectangle {
                radius: height / 2
                color: tile.entry.highlight ? Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.18)
                                                : Theme.text(palette, 0.14)
            }
        }
        Label {
            text: tile.active ? qsTranslate("Kelvane", "spricht gerade") : tile.entry.row
            textFormat: Text.PlainText
            font.pixelSize: Theme.smallFont
            color: tile.active ? tile.accent : Theme.colour("secondary", palette)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            Layout.fillWidth: true
            Layout.minimumHeight: Theme.speakerNameHeight
        }
    }
    ToolButton {
        visible: tile.entry.editable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.tightSpace
        implicitWidth: Theme.tileButton
        implicitHeight: Theme.tileButton
        icon.source: Theme.symbol("pencil", Theme.colour("secondary", palette).toString())
        icon.width: Theme.smallSymbol
        icon.height: Theme.smallSymbol
        ToolTip.visible: hovered
        ToolTip.text: qsTranslate("Kelvane", "Sprecher bearbeiten")
        Accessible.name: qsTranslate("Kelvane", "%1 bearbeiten").arg(tile.entry.name)
        onClicked: tile.edit(tile.entry.mode)
    }
    ToolTip.visible: tile.entry.kind === "auto" && hover.hovered
    ToolTip.delay: 600
    ToolTip.text: qsTranslate("Kelvane", "Die App erkennt selbst, wer spricht (Sprecherkarten, Bild, Mann/Frau), und schaltet die Stimme um.")
    HoverHandler { id: hover }
}
