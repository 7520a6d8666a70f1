import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One row of a form: the label column (title and an optional second line), then the content.
RowLayout {
    id: row
    property string heading
    property string subheading
    default property alias content: rightSide.data
    spacing: Theme.wideSpace
    Layout.fillWidth: true
    ColumnLayout {
        spacing: 1
        Layout.preferredWidth: Theme.formLabelWidth
        Layout.maximumWidth: row.subheading !== "" ? Theme.textMaximumWidth : Theme.formLabelWidth
        Layout.alignment: Qt.AlignTop
        Label {
            text: row.heading
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Label {
            visible: row.subheading !== ""
            text: row.subheading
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
