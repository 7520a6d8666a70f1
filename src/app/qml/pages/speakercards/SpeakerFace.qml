import QtQuick
import Kelvane

// A speaker's badge: the card's photo, else its initial on its colour; or the sign of the
// automatic choice, a man or a woman. The texts beside it say what it stands for.
Item {
    id: face
    // "karte", "auto", "mann" or "frau".
    required property string art
    required property string initiale
    // The card's palette colour as "#rrggbb".
    required property string colour
    // "image://sprecherfoto/…" or "".
    required property string foto
    required property real size

    readonly property bool withPhoto: art === "karte" && foto !== ""
    readonly property color mann: "#2c8a7a"
    readonly property color frau: "#b4467a"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !face.withPhoto
        color: face.art === "mann" ? face.mann : face.art === "frau" ? face.frau : face.colour
        gradient: face.art === "auto" ? automaticFill : null
        Gradient {
            id: automaticFill
            GradientStop { position: 0; color: Qt.rgba(0.95, 0.55, 0.20, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.85, 0.30, 0.20, 1) }
        }
    }
    Text {
        anchors.centerIn: parent
        visible: face.art === "karte" && !face.withPhoto
        text: face.initiale
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: face.size * 0.42
        font.weight: Font.DemiBold
    }
    Image {
        anchors.centerIn: parent
        visible: face.art !== "karte"
        readonly property real edge: face.size * 0.42
        source: face.art === "auto" ? Theme.symbol("bolt.fill", "white")
                                       : face.art !== "karte" ? Theme.symbol("person.fill", "white") : ""
        sourceSize.width: edge * Theme.symbolScale
        sourceSize.height: edge * Theme.symbolScale
        width: edge
        height: edge
    }
    Image {
        anchors.fill: parent
        visible: face.withPhoto
        source: face.withPhoto ? face.foto : ""
        sourceSize.width: face.size * Theme.symbolScale
        sourceSize.height: face.size * Theme.symbolScale
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
