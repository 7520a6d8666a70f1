import QtQuick
import QtQuick.Layouts
import Kelvane

// A symbol of our set in a colour by meaning.
Image {
    property string name
    property string tone: "primary"
    property real size: Theme.standardSymbol
    source: name !== "" ? Theme.symbol(name, Theme.colour(tone, palette).toString()) : ""
    sourceSize.width: size * Theme.symbolScale
    sourceSize.height: size * Theme.symbolScale
    width: size
    height: size
    Layout.preferredWidth: size
    Layout.preferredHeight: size
}
