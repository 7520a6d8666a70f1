import QtQuick
import QtQuick.Controls
import Kelvane

// The help button: a popover with a longer explanation.
RoundButton {
    id: button
    property string explanation
    property bool isOpen: false

    implicitWidth: Theme.helpButton
    implicitHeight: Theme.helpButton
    padding: 0
    contentItem: Text {
        text: "?"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.bold: true
        color: palette.buttonText
    }
    ToolTip.visible: button.hovered && !button.isOpen
    ToolTip.text: qsTranslate("Kelvane", "Erklärung")
    onClicked: button.isOpen = !button.isOpen

    Popup {
        visible: button.isOpen
        x: button.width + 6
        y: -height / 2 + button.height / 2
        width: Theme.popoverWidth
        height: Math.min(Theme.popoverMaximumHeight, content.implicitHeight + 28)
        padding: Theme.roomySpace
        onClosed: button.isOpen = false
        ScrollView {
            anchors.fill: parent
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            TextEdit {
                id: content
                width: Theme.popoverWidth - 28
                text: qsTranslate("Kelvane", button.explanation)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                color: palette.windowText
            }
        }
    }
}
