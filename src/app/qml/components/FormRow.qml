import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One row of a form: the label column (title and an optional second line), then the content.
RowLayout {
    id: row
    property string titel
    property string untertitel
    default property alias content: rightSide.data
    spacing: Theme.wideSpace
    Layout.fillWidth: true
    ColumnLayout {
        spacing: 1
        Layout.preferredWidth: Theme.formLabelWidth
        Layout.maximumWidth: row.untertitel !== "" ? Theme.textMaximumWidth : Theme.formLabelWidth
        Layout.alignment: Qt.AlignTop
        Label {
            text: row.titel
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Label {
            visible: row.untertitel !== ""
            text: row.untertitel
            textFormat: Text.PlainText
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    RowLayout {
        id: rightSide
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
    }
}
