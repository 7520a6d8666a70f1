import QtQuick
import QtQuick.Layouts
import Kelvane

// The card at the top of a page: its tile, title and description.
Rectangle {
    id: card
    // What Navigation.pageInfo gives of the page: {title, symbol, colour, description}.
    required property var info

    implicitHeight: row.implicitHeight + 24
    radius: Theme.groupRadius
    color: Theme.cardBackground(palette)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.wideSpace
        anchors.rightMargin: Theme.wideSpace
        anchors.topMargin: Theme.wideSpace
        anchors.bottomMargin: Theme.wideSpace
        spacing: Theme.wideSpace

        SymbolTile {
            symbol: card.info.symbol || ""
            colour: card.info.colour || Theme.tileWithout
            size: Theme.cardTile
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: Theme.hairSpace
            Layout.fillWidth: true
            Text {
                text: card.info.title || ""
                font.bold: true
                font.pixelSize: Theme.titleFont
                color: palette.windowText
                Layout.fillWidth: true
            }
            Text {
                text: card.info.description || ""
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyFont
                color: Theme.text(palette, Theme.hintShare)
                Layout.fillWidth: true
            }
        }
    }
}
