import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Kelvane

// "Ausgang für Übersetzeranlagen": languages and the original sound on channels of an audio
// interface. Every control calls the section model, which saves through the app model; the
// three risky choices open the confirmation below first.
ColumnLayout {
    id: bereich
    required property InterfaceOutputModel ausgang
    readonly property var a: ausgang.ausgang
    readonly property var st: ausgang.status
    readonly property var frage: ausgang.frage
    spacing: Theme.mediumSpace

    Component.onCompleted: ausgang.shown(true)
    Component.onDestruction: ausgang.shown(false)

    Label { text: qsTranslate("Kelvane", "Ausgang für Übersetzeranlagen"); font.bold: true }
    Card {
        objectName: "interfaceKarte"
        Layout.fillWidth: true
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Label { text: qsTranslate("Kelvane", "Sprachen auf die Übersetzeranlage ausgeben") }
                Label {
                    text: qsTranslate("Kelvane", "Läuft dauerhaft, auch ohne Handy – jede Sprache zählt als Hörer („+1 Interface“). Die Standardausgabe des Computers bleibt, wie sie ist.")
                    color: Theme.colour("secondary", palette)
                    font.pixelSize: Theme.smallFont
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "interfaceAn"
                checked: bereich.a.an
                onToggled: {
                    bereich.ausgang.setEnabled(checked)
                    checked = Qt.binding(function () { return bereich.a.an })
                }
            }
        }
        FormRow {
            titel: qsTranslate("Kelvane", "Ausgabegerät")
            ClearChoice {
                objectName: "ausgabeGeraet"
                model: bereich.a.geraete
                currentIndex: bereich.a.geraetIndex
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.pickerMaximumWidth
                onActivated: index => bereich.ausgang.chooseDevice(bereich.a.geraete[index].tag)
            }
        }
        FormRow {
            visible: bereich.a.kanaeleText !== ""
            titel: qsTranslate("Kelvane", "Kanäle am Gerät")
            Label {
                text: bereich.a.kanaeleText
                font.family: "monospace"
                color: Theme.colour("secondary", palette)
            }
        }
        ColumnLayout {
            visible: bereich.a.fehlt
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Notice { objectName: "geraetFehlt"; text: bereich.a.fehltText }
            RowLayout {
                Button {
                    text: qsTranslate("Kelvane", "Geräte neu laden")
                    onClicked: bereich.ausgang.devicesNewLaden()
                }
                Button {
                    objectName: "aufStandard"
                    visible: bereich.a.standardDa
                    text: qsTranslate("Kelvane", "Auf Standardausgabe umstellen …")
                    onClicked: bereich.ausgang.askFallback()
                }
            }
        }
        FormRow {
            visible: !bereich.a.fehlt
            Button {
                text: qsTranslate("Kelvane", "Geräte neu laden")
                onClicked: bereich.ausgang.devicesNewLaden()
            }
        }
        Repeater {
            model: bereich.ausgang.zeilen
            delegate: LanguageLine {
                required property var modelData
                required property int index
                zeile: modelData
                row: index
                ausgang: bereich.ausgang // qmllint disable unqualified
                Layout.fillWidth: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                id: addButton
                objectName: "spracheHinzu"
                text: qsTranslate("Kelvane", "Sprache hinzufügen")
                enabled: bereich.a.hinzuAn
                onClicked: addMenu.open()
                // The languages, the divider, the original sound: a Repeater's items would land
                // after the fixed ones, so the languages are put in at their places.
                Menu {
                    id: addMenu
                    objectName: "spracheHinzuMenue"
                    y: addButton.height
                    Instantiator {
                        model: bereich.a.hinzu
                        delegate: MenuItem {
                            id: addEntry
                            required property var modelData
                            text: addEntry.modelData.text
                            contentItem: Label { text: addEntry.modelData.text; textFormat: Text.PlainText }
                            onTriggered: bereich.ausgang.requestLanguage(addEntry.modelData.code, 0, true) // qmllint disable unqualified
                        }
                        onObjectAdded: function (index, object) { addMenu.insertItem(index, object) }
                        onObjectRemoved: function (index, object) { addMenu.removeItem(object) }
                    }
                    MenuSeparator { visible: bereich.a.hinzuOriginal }
                    MenuItem {
                        visible: bereich.a.hinzuOriginal
                        height: visible ? implicitHeight : 0
                        text: qsTranslate("Kelvane", "Originalton · ohne Übersetzung")
                        onTriggered: bereich.ausgang.requestLanguage("original", 0, true)
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: splitButton
                objectName: "aufteilung"
                text: qsTranslate("Kelvane", "Aufteilung")
                onClicked: splitMenu.open()
                Menu {
                    id: splitMenu
                    y: splitButton.height
                    MenuItem {
                        text: qsTranslate("Kelvane", "Stereo: zwei Sprachen links und rechts")
                        onTriggered: bereich.ausgang.layoutStereo()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Jede Sprache auf einen eigenen Kanal")
                        onTriggered: bereich.ausgang.layoutOwnChannels()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Eine Sprache auf alle Kanäle")
                        onTriggered: bereich.ausgang.layoutAllChannels()
                    }
                }
            }
        }
        Label {
            text: qsTranslate("Kelvane", "Jede ausgegebene Sprache läuft als eigene Stimme und verbraucht Stimm-Minuten, solange die Ausgabe an ist und eine Sitzung läuft. Der Originalton verbraucht keine.")
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ColumnLayout {
            visible: bereich.st.da
            spacing: Theme.hairSpace
            Notice {
                objectName: "interfaceStatus"
                symbol: bereich.st.symbol !== undefined ? bereich.st.symbol : "circle"
                tone: bereich.st.tone !== undefined ? bereich.st.tone : "secondary"
                text: bereich.st.text !== undefined ? bereich.st.text : ""
            }
            Label {
                visible: text !== ""
                text: bereich.st.verzoegerung !== undefined ? bereich.st.verzoegerung : ""
                color: Theme.colour("secondary", palette)
                font.pixelSize: Theme.smallFont
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "bestaetigung"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Theme.sheetWidth
        visible: bereich.frage.offen
        title: bereich.frage.titel !== undefined ? bereich.frage.titel : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (bereich.frage.offen) bereich.ausgang.cancel()
        contentItem: Label {
            text: bereich.frage.text !== undefined ? bereich.frage.text : ""
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: Theme.space
            Item { Layout.fillWidth: true }
            Button {
                objectName: "bestaetigen"
                text: bereich.frage.knopf !== undefined ? bereich.frage.knopf : ""
                highlighted: true
                onClicked: bereich.ausgang.confirm()
            }
            Button {
                objectName: "abbrechen"
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: bereich.ausgang.cancel()
            }
            Item { Layout.preferredWidth: 4 }
        }
    }
}
