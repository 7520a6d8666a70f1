import QtQuick
import QtQuick.Controls

// The help button: a popover with a longer explanation.
RoundButton {
    id: knopf
    property string text
    property bool offen: false

    implicitWidth: 20
    implicitHeight: 20
    padding: 0
    contentItem: Text {
        text: "?"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.bold: true
        color: palette.buttonText
    }
    ToolTip.visible: hovered && !offen
    ToolTip.text: qsTranslate("Kelvane", "Erklärung")
    onClicked: offen = !offen

    Popup {
        visible: knopf.offen
        x: knopf.width + 6
        y: -height / 2 + knopf.height / 2
        width: 360
        height: Math.min(420, inhalt.implicitHeight + 28)
        padding: 14
        onClosed: knopf.offen = false
        ScrollView {
            anchors.fill: parent
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            TextEdit {
                id: inhalt
                width: 332
                text: qsTranslate("Kelvane", knopf.text)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                color: palette.windowText
            }
        }
    }
}
