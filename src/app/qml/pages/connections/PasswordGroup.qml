import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The shared pairing password: entered, shown in clear on request, saved or deleted. The stored
// password is never shown back; the field is empty after every save.
KelvaneGroup {
    id: group
    required property ConnectionsPageModel pageModel
    property bool withTitle: true
    readonly property var p: pageModel.password
    heading: withTitle ? qsTranslate("Kelvane", "Gemeinsames Passwort") : ""
    footnote: p.footer

    Connections {
        target: group.pageModel
        function onPasswordSaved() {
            field.text = ""
            shown.checked = false
        }
    }

    RowLayout {
        spacing: Theme.space
        Layout.fillWidth: true
        TextField {
            id: field
            objectName: "passwortFeld"
            echoMode: shown.checked ? TextInput.Normal : TextInput.Password
            placeholderText: group.p.placeholder
            Accessible.name: qsTranslate("Kelvane", "Gemeinsames Passwort")
            Layout.fillWidth: true
            onAccepted: if (group.pageModel.passwordFits(text)) group.pageModel.passwordSave(text)
        }
        ToolButton {
            id: shown
            checkable: true
            icon.source: Theme.symbol(checked ? "eye.slash" : "eye", palette.buttonText.toString())
            ToolTip.visible: hovered
            ToolTip.text: checked ? qsTranslate("Kelvane", "Passwort verbergen") : qsTranslate("Kelvane", "Passwort zeigen")
            Accessible.name: ToolTip.text
        }
        Button {
            objectName: "passwortSpeichern"
            text: qsTranslate("Kelvane", "Speichern")
            highlighted: true
            enabled: group.pageModel.passwordFits(field.text) && !group.p.saving
            onClicked: group.pageModel.passwordSave(field.text)
        }
    }
    RowLayout {
        spacing: Theme.space
        Layout.fillWidth: true
        Notice {
            objectName: "passwortStatus"
            symbol: group.p.statusSymbol
            tone: group.p.statusTone
            text: group.p.statusText
        }
        Button {
            visible: group.p.isSet
            flat: true
            text: qsTranslate("Kelvane", "Löschen …")
            onClicked: deleteAsk.open()
        }
    }
    Dialog {
        id: deleteAsk
        parent: Overlay.overlay
        width: Theme.sheetWidth
        anchors.centerIn: parent
        modal: true
        title: qsTranslate("Kelvane", "Passwort löschen?")
        contentItem: Label {
            text: qsTranslate("Kelvane", "Danach ist diese App mit keiner anderen mehr verbunden.")
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Löschen")
                onClicked: { deleteAsk.close(); group.pageModel.passwordDelete() }
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: deleteAsk.close()
            }
        }
    }
}
