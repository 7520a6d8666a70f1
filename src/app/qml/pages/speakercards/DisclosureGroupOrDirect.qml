import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A section shown directly, or folded under a title that the user opens and closes.
ColumnLayout {
    id: gruppe
    required property bool collapsed
    // Shown as given, not looked up.
    required property string titel
    default property alias content: column.data
    property bool offen: false
    onCollapsedChanged: offen = false
    spacing: Theme.space
    Layout.fillWidth: true

    RowLayout {
        visible: gruppe.collapsed
        spacing: Theme.smallSpace
        Image {
            source: Theme.symbol("chevron.right", palette.windowText.toString())
            sourceSize.width: Theme.smallSymbol * Theme.symbolScale
            sourceSize.height: Theme.smallSymbol * Theme.symbolScale
            Layout.preferredWidth: Theme.smallSymbol
            Layout.preferredHeight: Theme.smallSymbol
            rotation: gruppe.offen ? 90 : 0
        }
        Label {
            text: gruppe.titel
            textFormat: Text.PlainText
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        TapHandler { onTapped: gruppe.offen = !gruppe.offen }
    }
    ColumnLayout {
        id: column
        visible: !gruppe.collapsed || gruppe.offen
        spacing: Theme.largerSpace
        Layout.fillWidth: true
    }
}
