import QtQuick
import QtQuick.Layouts
import "Farben.js" as F

// A symbol of our set in a colour by meaning.
Image {
    property string name
    property string ton: "primary"
    property real groesse: 16
    source: name !== "" ? shell.symbol(name, F.farbe(ton, palette).toString()) : ""
    sourceSize: Qt.size(groesse * 2, groesse * 2)
    width: groesse
    height: groesse
    Layout.preferredWidth: groesse
    Layout.preferredHeight: groesse
}
