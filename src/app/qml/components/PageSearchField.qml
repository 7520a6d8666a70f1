import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The search field above the sidebar's page list.
Rectangle {
    id: field
    property alias text: inputField.text
    property alias input: inputField

    implicitHeight: row.implicitHeight + 10
    radius: Theme.fieldRadius
    color: Theme.text(palette, Theme.fieldShare)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.space
        anchors.rightMargin: Theme.space
        anchors.topMargin: Theme.snugSpace
        anchors.bottomMargin: Theme.snugSpace
        spacing: Theme.snugSpace

        Image {
            source: Theme.symbol("magnifyingglass", Theme.fieldSymbol)
            sourceSize.width: Theme.inlineSymbol * Theme.symbolScale
            sourceSize.height: Theme.inlineSymbol * Theme.symbolScale
            Layout.preferredWidth: Theme.inlineSymbol
            Layout.preferredHeight: Theme.inlineSymbol
        }
        TextField {
            id: inputField
            objectName: "seitenSuche"
            placeholderText: qsTranslate("Kelvane", "Suchen")
            background: null
            padding: 0
            Layout.fillWidth: true
        }
        ToolButton {
            objectName: "sucheLeeren"
            visible: inputField.text.length > 0
            padding: 0
            implicitWidth: Theme.standardSymbol
            implicitHeight: Theme.standardSymbol
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Suche leeren")
            background: null
            contentItem: Image {
                source: Theme.symbol("xmark.circle.fill", Theme.fieldSymbol)
                sourceSize.width: Theme.standardSymbol * Theme.symbolScale
                sourceSize.height: Theme.standardSymbol * Theme.symbolScale
            }
            // Through the field's own edit: an assignment would cut the binding its user set on
            // `text`, and the field would keep stale text when the search is emptied elsewhere.
            onClicked: inputField.clear()
        }
    }
}
