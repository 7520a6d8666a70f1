import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A question before something that cannot be taken back: the safe answer has the focus, so
// Return or a stray second click keeps things as they are; Escape is the safe answer too.
// "Nicht mehr fragen" goes with the other answer only, and is offered only where asking may stop.
Dialog {
    id: dialog
    required property bool isOpen
    required property string heading
    required property string text
    required property string yesText
    required property string noText
    property bool offerNoMore: true
    signal confirmed(bool notMore)
    signal declined()

    title: heading
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Theme.sheetWidth, parent ? parent.width - 40 : Theme.sheetWidth)
    visible: isOpen
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        notMore.checked = false
        // Shown as the keyboard's: Return answers it.
        next.forceActiveFocus(Qt.TabFocusReason)
    }
    // Escape, or the window going away: the safe answer.
    onClosed: if (isOpen) dialog.declined()

    ColumnLayout {
        width: parent.width
        spacing: Theme.wideSpace
        Label {
            text: dialog.text
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        CheckBox {
            id: notMore
            objectName: dialog.objectName + "_nichtMehr"
            text: qsTranslate("Kelvane", "Nicht mehr fragen")
            visible: dialog.offerNoMore
            focusPolicy: Qt.StrongFocus
        }
    }
    footer: Item {
        implicitHeight: answers.implicitHeight + 24
        RowLayout {
            id: answers
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.space
            Item { Layout.fillWidth: true }
            Button {
                id: confirmed
                objectName: dialog.objectName + "_ja"
                FocusFrame { an: confirmed.visualFocus }
                text: dialog.yesText
                focusPolicy: Qt.StrongFocus
                palette.buttonText: Theme.red
                onClicked: dialog.confirmed(notMore.checked)
                Keys.onReturnPressed: dialog.confirmed(notMore.checked)
                Keys.onEnterPressed: dialog.confirmed(notMore.checked)
            }
            Button {
                id: next
                objectName: dialog.objectName + "_nein"
                FocusFrame { an: next.visualFocus }
                text: dialog.noText
                highlighted: true
                focusPolicy: Qt.StrongFocus
                onClicked: dialog.declined()
                Keys.onReturnPressed: dialog.declined()
                Keys.onEnterPressed: dialog.declined()
            }
        }
    }
}
