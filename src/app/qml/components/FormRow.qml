import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One row of a form: the label column (title and an optional second line), then the content.
RowLayout {
    id: zeile
    property string titel
    property string untertitel
    default property alias content: rechts.data
    spacing: Theme.wideSpace
    Layout.fillWidth: true
    ColumnLayout {
        spacing: 1
        Layout.preferredWidth: Theme.formLabelWidth
        Layout.maximumWidth: zeile.untertitel !== "" ? Theme.textMaximumWidth : Theme.formLabelWidth
        Layout.alignment: Qt.AlignTop
        Label {
            text: zeile.titel
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Label {
            visible: zeile.untertitel !== ""
            text: zeile.untertitel
            textFormat: Text.PlainText
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    RowLayout {
        id: rechts
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
    }
}
