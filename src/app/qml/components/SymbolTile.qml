import QtQuick
import Kelvane

// The coloured square with a white symbol that stands for a page or a topic.
Rectangle {
    id: kachel
    required property string symbol
    property color colour: Theme.tile
    property real groesse: Theme.sidebarTile

    width: groesse
    height: groesse
    radius: groesse * Theme.tileRounding
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.lighter(kachel.colour, Theme.tileLighter) }
        GradientStop { position: 1.0; color: kachel.colour }
    }
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        width: kachel.groesse * Theme.tileSymbolShare
        height: width
        // Rounded as a size from Qt.size would be, not cut off as a whole number is.
        sourceSize.width: Math.round(width * Theme.symbolScale)
        sourceSize.height: Math.round(height * Theme.symbolScale)
        source: kachel.symbol ? Theme.symbol(kachel.symbol, Theme.tileSymbol) : ""
        smooth: true
    }
}
