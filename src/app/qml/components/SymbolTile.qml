import QtQuick
import Kelvane

// The coloured square with a white symbol that stands for a page or a topic.
Rectangle {
    id: tileItem
    required property string symbol
    property color colour: Theme.tile
    property real size: Theme.sidebarTile

    width: size
    height: size
    radius: size * Theme.tileRounding
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.lighter(tileItem.colour, Theme.tileLighter) }
        GradientStop { position: 1.0; color: tileItem.colour }
    }
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        width: tileItem.size * Theme.tileSymbolShare
        height: width
        // Rounded as a size from Qt.size would be, not cut off as a whole number is.
        sourceSize.width: Math.round(width * Theme.symbolScale)
        sourceSize.height: Math.round(height * Theme.symbolScale)
        source: tileItem.symbol ? Theme.symbol(tileItem.symbol, Theme.tileSymbol) : ""
        smooth: true
    }
}
