import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A section shown directly, or folded under a title that the user opens and closes.
ColumnLayout {
    id: group
    required property bool collapsed
    // Shown as given, not looked up.
    required property string heading
    default property alias content: column.data
    property bool expanded: false
    onCollapsedChanged: expanded = false
    spacing: Theme.space
    Layout.fillWidth: true

    RowLayout {
        visible: group.collapsed
        spacing: Theme.smallSpace
        Image {
            source: Theme.symbol("chevron.right", palette.windowText.toString())
            sourceSize.width: Theme.smallSymbol * Theme.symbolScale
            sourceSize.height: Theme.smallSymbol * Theme.symbolScale
            Layout.preferredWidth: Theme.smallSymbol
            Layout.preferredHeight: Theme.smallSymbol
            rotation: group.expanded ? 90 : 0
        }
        Label {
            text: group.heading
            textFormat: Text.PlainText
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        TapHandler { onTapped: group.expanded = !group.expanded }
    }
    ColumnLayout {
        id: column
        visible: !group.collapsed || group.expanded
        spacing: Theme.largerSpace
        Layout.fillWidth: true
    }
}
