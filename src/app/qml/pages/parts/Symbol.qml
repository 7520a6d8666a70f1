import QtQuick
import QtQuick.Layouts
import Kelvane

// A symbol of our set in a colour by meaning.
Image {
    property string name
    property string tone: "primary"
    property real groesse: Theme.standardSymbol
    source: name !== "" ? Theme.symbol(name, Theme.colour(tone, palette).toString()) : ""
    sourceSize.width: groesse * Theme.symbolScale
    sourceSize.height: groesse * Theme.symbolScale
    width: groesse
    height: groesse
    Layout.preferredWidth: groesse
    Layout.preferredHeight: groesse
}
