import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One tag of the detection row: a dot in its colour and a short text on a faint capsule.
Rectangle {
    id: marke
    property string text
    property string tone: "grey"
    implicitWidth: zeile.implicitWidth + 16
    implicitHeight: zeile.implicitHeight + 6
    radius: height / 2
    color: Theme.text(palette, Theme.fieldShare)
    RowLayout {
        id: zeile
        anchors.centerIn: parent
        spacing: Theme.snugSpace
        Rectangle {
            width: Theme.headerDot
            height: Theme.headerDot
            radius: width / 2
            color: Theme.colour(marke.tone, palette)
            Accessible.ignored: true
        }
        Label {
            text: marke.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.smallFont
        }
    }
}
