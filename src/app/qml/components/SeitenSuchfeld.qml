import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The search field above the sidebar's page list.
Rectangle {
    id: feld
    property alias text: eingabe.text
    property alias input: eingabe

    implicitHeight: zeile.implicitHeight + 10
    radius: 7
    color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.07)

    RowLayout {
        id: zeile
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 5

        Image {
            source: shell.symbol("magnifyingglass", "808080")
            sourceSize: Qt.size(28, 28)
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
        }
        TextField {
            id: eingabe
            objectName: "seitenSuche"
            placeholderText: qsTranslate("Kelvane", "Suchen")
            background: null
            padding: 0
            Layout.fillWidth: true
        }
        ToolButton {
            objectName: "sucheLeeren"
            visible: eingabe.text.length > 0
            padding: 0
            implicitWidth: 16
            implicitHeight: 16
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Suche leeren")
            background: null
            contentItem: Image {
                source: shell.symbol("xmark.circle.fill", "808080")
                sourceSize: Qt.size(32, 32)
            }
            // Through the field's own edit: an assignment would cut the binding its user set on
            // `text`, and the field would keep stale text when the search is emptied elsewhere.
            onClicked: eingabe.clear()
        }
    }
}
