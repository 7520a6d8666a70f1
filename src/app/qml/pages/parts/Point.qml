import QtQuick
import Kelvane

// A status dot.
Rectangle {
    property string tone: "grey"
    property real size: Theme.dot
    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Theme.colour(tone, palette)
}
