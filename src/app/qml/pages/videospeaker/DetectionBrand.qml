import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One tag of the detection row: a dot in its colour and a short text on a faint capsule.
Rectangle {
    id: mark
    property string text
    property string tone: "grey"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Theme.text(palette, Theme.fieldShare)
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: Theme.snugSpace
        Rectangle {
            width: Theme.headerDot
            height: Theme.headerDot
            radius: width / 2
            color: Theme.colour(mark.tone, palette)
            Accessible.ignored: true
        }
        Label {
            text: mark.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.smallFont
        }
    }
}
