import QtQuick
import Kelvane

// A speaker's badge: the card's photo, else its initial on its colour; or the sign of the
// automatic choice, a man or a woman. The texts beside it say what it stands for.
Item {
    id: face
    // "karte", "auto", "mann" or "frau".
    required property string kind
    required property string initial
    // The card's palette colour as "#rrggbb".
    required property string colour
    // "image://sprecherfoto/…" or "".
    required property string photo
    required property real size

    readonly property bool withPhoto: kind === "karte" && photo !== ""
    readonly property color maleColour: "#2c8a7a"
    readonly property color femaleColour: "#b4467a"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !face.withPhoto
        color: face.kind === "mann" ? face.maleColour : face.kind === "frau" ? face.femaleColour : face.colour
        gradient: face.kind === "auto" ? automaticFill : null
        Gradient {
            id: automaticFill
            GradientStop { position: 0; color: Qt.rgba(0.95, 0.55, 0.20, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.85, 0.30, 0.20, 1) }
        }
    }
    Text {
        anchors.centerIn: parent
        visible: face.kind === "karte" && !face.withPhoto
        text: face.initial
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: face.size * 0.42
        font.weight: Font.DemiBold
    }
    Image {
        anchors.centerIn: parent
        visible: face.kind !== "karte"
        readonly property real edge: face.size * 0.42
        source: face.kind === "auto" ? Theme.symbol("bolt.fill", "white")
                                       : face.kind !== "karte" ? Theme.symbol("person.fill", "white") : ""
        sourceSize.width: edge * Theme.symbolScale
        sourceSize.height: edge * Theme.symbolScale
        width: edge
        height: edge
    }
    Image {
        anchors.fill: parent
        visible: face.withPhoto
        source: face.withPhoto ? face.photo : ""
        sourceSize.width: face.size * Theme.symbolScale
        sourceSize.height: face.size * Theme.symbolScale
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
