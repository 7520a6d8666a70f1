import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A row's state badge: a coloured dot and a short text, in the primary colour when emphasised.
RowLayout {
    id: mark
    property string text
    property string tone: "grey"
    property bool emphasised: false
    spacing: Theme.snugSpace
    Rectangle {
        width: Theme.stateDot
        height: Theme.stateDot
        radius: width / 2
        color: Theme.colour(mark.tone, palette)
    }
    Label {
        text: mark.text
        textFormat: Text.PlainText
        color: mark.emphasised ? palette.windowText : Theme.colour("secondary", palette)
    }
}
