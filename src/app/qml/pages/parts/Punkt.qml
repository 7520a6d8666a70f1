import QtQuick
import "Farben.js" as F

// A status dot.
Rectangle {
    property string ton: "grey"
    property real groesse: 12
    implicitWidth: groesse
    implicitHeight: groesse
    radius: groesse / 2
    color: F.farbe(ton, palette)
}
