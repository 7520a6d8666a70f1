import QtQuick
import Kelvane

// A status dot.
Rectangle {
    property string tone: "grey"
    property real groesse: Theme.dot
    implicitWidth: groesse
    implicitHeight: groesse
    radius: groesse / 2
    color: Theme.colour(tone, palette)
}
