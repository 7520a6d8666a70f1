import QtQuick

// The coloured square with a white symbol that stands for a page or a topic.
Rectangle {
    id: kachel
    property string symbol
    property color farbe: "#007aff"
    property real groesse: 22

    width: groesse
    height: groesse
    radius: groesse * 0.26
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.lighter(kachel.farbe, 1.18) }
        GradientStop { position: 1.0; color: kachel.farbe }
    }
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        width: kachel.groesse * 0.52
        height: width
        sourceSize: Qt.size(width * 2, height * 2)
        source: kachel.symbol ? shell.symbol(kachel.symbol, "ffffff") : ""
        smooth: true
    }
}
