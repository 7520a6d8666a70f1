import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One of the crop's four values in percent: it follows a drag, and a typed value is sent when
// the field is left or Return is pressed (the model brings it into range).
RowLayout {
    id: fieldRow
    required property VideoSpeakerPageModel pageModel
    required property string field
    required property string label
    required property string valueText
    spacing: Theme.tightSpace

    Label {
        text: fieldRow.label
        color: Theme.colour("secondary", palette)
    }
    TextField {
        id: input
        objectName: "prozent-" + fieldRow.field
        text: fieldRow.valueText
        horizontalAlignment: TextInput.AlignRight
        selectByMouse: true
        Layout.preferredWidth: Theme.percentFieldWidth
        Accessible.name: qsTranslate("Kelvane", "%1 in Prozent").arg(fieldRow.label)
        onEditingFinished: {
            fieldRow.pageModel.setPercent(fieldRow.field, text)
            text = Qt.binding(() => fieldRow.valueText)
        }
    }
}
