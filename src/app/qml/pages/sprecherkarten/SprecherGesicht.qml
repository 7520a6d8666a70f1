import QtQuick
import Kelvane

// A speaker's badge: the card's photo, else its initial on its colour; or the sign of the
// automatic choice, a man or a woman. The texts beside it say what it stands for.
Item {
    id: gesicht
    // "karte", "auto", "mann" or "frau".
    required property string art
    required property string initiale
    // The card's palette colour as "#rrggbb".
    required property string farbe
    // "image://sprecherfoto/…" or "".
    required property string foto
    required property real groesse

    readonly property bool mitFoto: art === "karte" && foto !== ""
    readonly property color mann: "#2c8a7a"
    readonly property color frau: "#b4467a"

    implicitWidth: groesse
    implicitHeight: groesse
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !gesicht.mitFoto
        color: gesicht.art === "mann" ? gesicht.mann : gesicht.art === "frau" ? gesicht.frau : gesicht.farbe
        gradient: gesicht.art === "auto" ? automatik : null
        Gradient {
            id: automatik
            GradientStop { position: 0; color: Qt.rgba(0.95, 0.55, 0.20, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.85, 0.30, 0.20, 1) }
        }
    }
    Text {
        anchors.centerIn: parent
        visible: gesicht.art === "karte" && !gesicht.mitFoto
        text: gesicht.initiale
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: gesicht.groesse * 0.42
        font.weight: Font.DemiBold
    }
    Image {
        anchors.centerIn: parent
        visible: gesicht.art !== "karte"
        readonly property real kante: gesicht.groesse * 0.42
        source: gesicht.art === "auto" ? Theme.symbol("bolt.fill", "white")
                                       : gesicht.art !== "karte" ? Theme.symbol("person.fill", "white") : ""
        sourceSize.width: kante * Theme.symbolScale
        sourceSize.height: kante * Theme.symbolScale
        width: kante
        height: kante
    }
    Image {
        anchors.fill: parent
        visible: gesicht.mitFoto
        source: gesicht.mitFoto ? gesicht.foto : ""
        sourceSize.width: gesicht.groesse * Theme.symbolScale
        sourceSize.height: gesicht.groesse * Theme.symbolScale
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
