import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The card of a connections group: an optional title, the rows, an optional footnote.
ColumnLayout {
    id: gruppe
    property string titel
    property string fuss
    default property alias inhalt: spalte.data
    spacing: 6
    Layout.fillWidth: true
    Label {
        visible: gruppe.titel !== ""
        text: gruppe.titel
        font.bold: true
        font.pixelSize: Theme.nameFont
        leftPadding: 2
    }
    Rectangle {
        // As wide as the page gives, however long a row's text: it wraps inside.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: spalte.implicitHeight + 24
        radius: Theme.groupRadius
        color: palette.base
        border.color: palette.mid
        border.width: Theme.line
        ColumnLayout {
            id: spalte
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
        }
    }
    Label {
        visible: gruppe.fuss !== ""
        text: gruppe.fuss
        font.pixelSize: Theme.smallFont
        color: Theme.farbe("secondary", palette)
        wrapMode: Text.Wrap
        leftPadding: 2
        Layout.fillWidth: true
        Layout.preferredWidth: 1
    }
}
