import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The card editor's sheet: the preview badge, the picture and colour, name, voice and place in
// the bar; saving and deleting go through the page's model, which answers an error text or
// closes the sheet. A failed save leaves every field as typed.
Popup {
    id: blatt
    required property SprecherEditorModell editor
    required property SprecherkartenPageModel seite

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Theme.speakerEditorWidth
    padding: Theme.sheetSpace
    onClosed: blatt.editor.abbrechen()
    Component.onCompleted: open()

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.largeSpace
        Label {
            text: blatt.editor.titel
            font.pixelSize: Theme.sheetTitleFont + 3
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Theme.largeSpace
            SprecherGesicht {
                objectName: "editorVorschau"
                art: "karte"
                initiale: blatt.seite.initiale(blatt.editor.name)
                farbe: blatt.seite.farbe(blatt.editor.farbe)
                foto: blatt.editor.foto
                groesse: 84
            }
            ColumnLayout {
                spacing: Theme.space
                RowLayout {
                    spacing: Theme.space
                    Button {
                        text: qsTranslate("Kelvane", "Bild wählen …")
                        onClicked: blatt.editor.bildWaehlen()
                    }
                    Label {
                        visible: blatt.editor.foto === ""
                        text: qsTranslate("Kelvane", "Ohne Bild: Anfangsbuchstabe")
                        font.pixelSize: Theme.smallFont
                        color: Theme.farbe("secondary", palette)
                    }
                    Button {
                        visible: blatt.editor.foto !== ""
                        flat: true
                        text: qsTranslate("Kelvane", "Bild entfernen")
                        palette.buttonText: Theme.red
                        onClicked: bildFrage.open()
                    }
                }
                Row {
                    spacing: Theme.smallSpace
                    Repeater {
                        model: 8
                        delegate: Item {
                            id: feld
                            required property int index
                            readonly property bool gewaehlt: blatt.editor.farbe === index // qmllint disable unqualified
                            width: Theme.swatch
                            height: Theme.swatch
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTranslate("Kelvane", "Farbe %1").arg(index + 1)
                            Accessible.selected: gewaehlt
                            Rectangle {
                                anchors.centerIn: parent
                                width: Theme.swatch
                                height: Theme.swatch
                                radius: Theme.swatch / 2
                                color: "transparent"
                                border.color: palette.windowText
                                border.width: feld.gewaehlt ? 2.5 : 0
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: Theme.swatchDot
                                height: Theme.swatchDot
                                radius: Theme.swatchDot / 2
                                color: blatt.seite.farbe(feld.index) // qmllint disable unqualified
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: blatt.editor.farbe = feld.index // qmllint disable unqualified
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
                id: nameFeld
                objectName: "editorName"
                text: blatt.editor.name
                placeholderText: qsTranslate("Kelvane", "z. B. Pastor Walther")
                Layout.fillWidth: true
                onTextEdited: blatt.editor.name = text
                onAccepted: blatt.editor.speichern()
                onActiveFocusChanged: blatt.editor.nameFokus = activeFocus
                Connections {
                    target: blatt.editor
                    function onChanged() {
                        if (blatt.editor.nameFokus && !nameFeld.activeFocus) nameFeld.forceActiveFocus()
                    }
                }
                Component.onCompleted: if (blatt.editor.nameFokus) forceActiveFocus()
            }
            Label { text: qsTranslate("Kelvane", "Stimme") }
            ComboBox {
                objectName: "editorStimme"
                model: blatt.editor.stimmen
                textRole: "text"
                valueRole: "wert"
                currentIndex: blatt.editor.stimmeIndex
                Layout.fillWidth: true
                onActivated: function(i) { blatt.editor.stimme = blatt.editor.stimmen[i].wert }
            }
            Item { width: 1; height: 1 }
            CheckBox {
                text: qsTranslate("Kelvane", "In der Leiste „Wer spricht?“ zeigen")
                checked: blatt.editor.sichtbar
                onToggled: blatt.editor.sichtbar = checked
            }
        }
        Label {
            text: qsTranslate("Kelvane", "Die Stimme gilt für alle Sprachen mit Stimme. Ohne Stimmklon spricht die Männer- bzw. Frauenstimme der Stimmen-Regie.")
            font.pixelSize: Theme.smallFont
            color: Theme.farbe("secondary", palette)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: blatt.editor.fehler !== ""
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Symbol { name: "exclamationmark.triangle.fill"; farbton: "red"; groesse: Theme.inlineSymbol }
            Label {
                objectName: "editorFehler"
                text: blatt.editor.fehler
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
                visible: blatt.editor.loeschbar
                text: qsTranslate("Kelvane", "Sprecher löschen")
                palette.buttonText: Theme.red
                onClicked: blatt.editor.loeschenFragen = true
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                padding: 0
                visible: blatt.editor.arbeitet
                running: visible
                implicitWidth: Theme.busyIndicator
                implicitHeight: Theme.busyIndicator
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: blatt.close()
            }
            Button {
                objectName: "editorSpeichern"
                text: blatt.editor.knopf
                highlighted: true
                enabled: !blatt.editor.arbeitet
                onClicked: blatt.editor.speichern()
                Keys.onReturnPressed: blatt.editor.speichern()
            }
        }
    }

    Dialog {
        id: loeschFrage
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        modal: true
        visible: blatt.editor.loeschenFragen
        title: blatt.editor.loeschenTitel
        onRejected: blatt.editor.loeschenFragen = false
        contentItem: Label {
            text: qsTranslate("Kelvane", "Karte, Foto und Einlernen werden entfernt. Strg+Z holt sie zurück.")
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Löschen")
                palette.buttonText: Theme.red
                onClicked: blatt.editor.loeschen()
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: blatt.editor.loeschenFragen = false
            }
        }
    }
    Dialog {
        id: bildFrage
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
                onClicked: { blatt.editor.bildEntfernen(); bildFrage.close() }
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: bildFrage.close()
            }
        }
    }
}
