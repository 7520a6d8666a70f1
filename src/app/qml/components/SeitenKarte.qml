import QtQuick
import QtQuick.Layouts

// The card at the top of a page: its tile, title and description.
Rectangle {
    id: karte
    // The page's raw name ("output").
    property string page
    readonly property var info: nav.pageInfo(page)

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.05)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        SymbolKachel {
            symbol: karte.info.symbol || ""
            farbe: karte.info.farbe || "grey"
            groesse: 40
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: karte.info.titel || ""
                font.bold: true
                font.pixelSize: 15
                color: palette.windowText
                Layout.fillWidth: true
            }
            Text {
                text: karte.info.beschreibung || ""
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.6)
                Layout.fillWidth: true
            }
        }
    }
}
