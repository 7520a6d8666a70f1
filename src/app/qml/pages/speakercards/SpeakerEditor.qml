import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The card editor's sheet: the preview badge, the picture and colour, name, voice and place in
// the bar; saving and deleting go through the page's model, which answers an error text or
// closes the sheet. A failed save leaves every field as typed.
Popup {
    id: sheet
    required property SpeakerEditorModel editor
    required property SpeakerCardsPageModel pageModel

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Theme.speakerEditorWidth
    padding: Theme.sheetSpace
    onClosed: sheet.editor.cancel()
    Component.onCompleted: open()

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.largeSpace
        Label {
            text: sheet.editor.heading
            font.pixelSize: Theme.sheetTitleFont + 3
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Theme.largeSpace
            SpeakerFace {
                objectName: "editorVorschau"
                kind: "karte"
                initial: sheet.pageModel.initials(sheet.editor.name)
                colour: sheet.pageModel.colour(sheet.editor.colour)
                photo: sheet.editor.photo
                size: 84
            }
            ColumnLayout {
                spacing: Theme.space
                RowLayout {
                    spacing: Theme.space
                    Button {
                        text: qsTranslate("Kelvane", "Bild wählen …")
                        onClicked: sheet.editor.pictureChoose()
                    }
                    Label {
                        visible: sheet.editor.photo === ""
                        text: qsTranslate("Kelvane", "Ohne Bild: Anfangsbuchstabe")
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                    }
                    Button {
                        visible: sheet.editor.photo !== ""
                        flat: true
                        text: qsTranslate("Kelvane", "Bild entfernen")
                        palette.buttonText: Theme.red
                        onClicked: pictureQuestion.open()
                    }
                }
                Row {
                    spacing: Theme.smallSpace
                    Repeater {
                        model: 8
                        delegate: Item {
                            id: field
                            required property int index
                            readonly property bool chosen: sheet.editor.colour === index // qmllint disable unqualified
                            width: Theme.swatch
                            height: Theme.swatch
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTranslate("Kelvane", "Farbe %1").arg(index + 1)
                            Accessible.selected: chosen
                            Rectangle {
                                anchors.centerIn: parent
                                width: Theme.swatch
                                height: Theme.swatch
                                radius: Theme.swatch / 2
                                color: "transparent"
                                border.color: palette.windowText
                                border.width: field.chosen ? 2.5 : 0
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: Theme.swatchDot
                                height: Theme.swatchDot
                                radius: Theme.swatchDot / 2
                                color: sheet.pageModel.colour(field.index) // qmllint disable unqualified
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: sheet.editor.colour = field.index // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
        GridLayout {
            columns: 2
            columnSpacing: Theme.wideSpace
            rowSpacing: Theme.mediumSpace
            Layout.fillWidth: true
            Label { text: qsTranslate("Kelvane", "Name") }
            TextField {
                id: nameField
                objectName: "editorName"
                text: sheet.editor.name
                placeholderText: qsTranslate("Kelvane", "z. B. Pastor Walther")
                Layout.fillWidth: true
                onTextEdited: sheet.editor.name = text
                onAccepted: sheet.editor.save()
                onActiveFocusChanged: sheet.editor.nameFocus = activeFocus
                Connections {
                    target: sheet.editor
                    function onChanged() {
                        if (sheet.editor.nameFocus && !nameField.activeFocus) nameField.forceActiveFocus()
                    }
                }
                Component.onCompleted: if (sheet.editor.nameFocus) forceActiveFocus()
            }
            Label { text: qsTranslate("Kelvane", "Stimme") }
            ComboBox {
                objectName: "editorStimme"
                model: sheet.editor.voices
                textRole: "text"
                valueRole: "wert"
                currentIndex: sheet.editor.voiceIndex
                Layout.fillWidth: true
                onActivated: function(i) { sheet.editor.voice = sheet.editor.voices[i].value }
            }
            Item { width: 1; height: 1 }
            CheckBox {
                text: qsTranslate("Kelvane", "In der Leiste „Wer spricht?“ zeigen")
                checked: sheet.editor.cardVisible
                onToggled: sheet.editor.cardVisible = checked
            }
        }
        Label {
            text: qsTranslate("Kelvane", "Die Stimme gilt für alle Sprachen mit Stimme. Ohne Stimmklon spricht die Männer- bzw. Frauenstimme der Stimmen-Regie.")
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: sheet.editor.error !== ""
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Symbol { name: "exclamationmark.triangle.fill"; tone: "red"; size: Theme.inlineSymbol }
            Label {
                objectName: "editorFehler"
                text: sheet.editor.error
                textFormat: Text.PlainText
                color: Theme.red
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: Theme.space
            Layout.fillWidth: true
            Button {
                visible: sheet.editor.deletable
                text: qsTranslate("Kelvane", "Sprecher löschen")
                palette.buttonText: Theme.red
                onClicked: sheet.editor.deleteAsk = true
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                padding: 0
                visible: sheet.editor.working
                running: visible
                implicitWidth: Theme.busyIndicator
                implicitHeight: Theme.busyIndicator
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: sheet.close()
            }
            Button {
                objectName: "editorSpeichern"
                text: sheet.editor.buttonText
                highlighted: true
                enabled: !sheet.editor.working
                onClicked: sheet.editor.save()
                Keys.onReturnPressed: sheet.editor.save()
            }
        }
    }

    Dialog {
        id: loeschQuestion
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        modal: true
        visible: sheet.editor.deleteAsk
        title: sheet.editor.deleteTitle
        onRejected: sheet.editor.deleteAsk = false
        contentItem: Label {
            text: qsTranslate("Kelvane", "Karte, Foto und Einlernen werden entfernt. Strg+Z holt sie zurück.")
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Löschen")
                palette.buttonText: Theme.red
                onClicked: sheet.editor.remove()
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: sheet.editor.deleteAsk = false
            }
        }
    }
    Dialog {
        id: pictureQuestion
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        modal: true
        title: qsTranslate("Kelvane", "Bild entfernen?")
        contentItem: Label {
            text: qsTranslate("Kelvane", "Das Bild wird beim Speichern entfernt; Abbrechen lässt es, wie es war.")
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Bild entfernen")
                palette.buttonText: Theme.red
                onClicked: { sheet.editor.pictureRemove(); pictureQuestion.close() }
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: pictureQuestion.close()
            }
        }
    }
}
