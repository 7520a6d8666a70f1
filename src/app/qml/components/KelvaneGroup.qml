import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The card of a connections group: an optional title, the rows, an optional footnote.
ColumnLayout {
    id: group
    property string heading
    property string footnote
    default property alias content: column.data
    spacing: Theme.smallSpace
    Layout.fillWidth: true
    Label {
        visible: group.heading !== ""
        text: group.heading
        font.bold: true
        font.pixelSize: Theme.nameFont
        leftPadding: Theme.hairSpace
    }
    Rectangle {
        // As wide as the page gives, however long a row's text: it wraps inside.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: column.implicitHeight + 24
        radius: Theme.groupRadius
        color: palette.base
        border.color: palette.mid
        border.width: Theme.line
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.mediumSpace
        }
    }
    Label {
        visible: group.footnote !== ""
        text: group.footnote
        font.pixelSize: Theme.smallFont
        color: Theme.colour("secondary", palette)
        wrapMode: Text.Wrap
        leftPadding: Theme.hairSpace
        Layout.fillWidth: true
        Layout.preferredWidth: 1
    }
}
