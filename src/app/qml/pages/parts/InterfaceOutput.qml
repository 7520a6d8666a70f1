import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Kelvane

// "Ausgang für Übersetzeranlagen": languages and the original sound on channels of an audio
// interface. Every control calls the section model, which saves through the app model; the
// three risky choices open the confirmation below first.
ColumnLayout {
    id: area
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
                checked: area.a.an
                onToggled: {
                    area.ausgang.setEnabled(checked)
                    checked = Qt.binding(function () { return area.a.an })
                }
            }
        }
        FormRow {
            heading: qsTranslate("Kelvane", "Ausgabegerät")
            ClearChoice {
                objectName: "ausgabeGeraet"
                model: area.a.geraete
                currentIndex: area.a.geraetIndex
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.pickerMaximumWidth
                onActivated: index => area.ausgang.chooseDevice(area.a.geraete[index].tag)
            }
        }
        FormRow {
            visible: area.a.kanaeleText !== ""
            heading: qsTranslate("Kelvane", "Kanäle am Gerät")
            Label {
                text: area.a.kanaeleText
                font.family: "monospace"
                color: Theme.colour("secondary", palette)
            }
        }
        ColumnLayout {
            visible: area.a.fehlt
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Notice { objectName: "geraetFehlt"; text: area.a.fehltText }
            RowLayout {
                Button {
                    text: qsTranslate("Kelvane", "Geräte neu laden")
                    onClicked: area.ausgang.devicesNewLaden()
                }
                Button {
                    objectName: "aufStandard"
                    visible: area.a.standardDa
                    text: qsTranslate("Kelvane", "Auf Standardausgabe umstellen …")
                    onClicked: area.ausgang.askFallback()
                }
            }
        }
        FormRow {
            visible: !area.a.fehlt
            Button {
                text: qsTranslate("Kelvane", "Geräte neu laden")
                onClicked: area.ausgang.devicesNewLaden()
            }
        }
        Repeater {
            model: area.ausgang.zeilen
            delegate: LanguageLine {
                required property var modelData
                required property int index
                zeile: modelData
                row: index
                ausgang: area.ausgang // qmllint disable unqualified
                Layout.fillWidth: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                id: addButton
                objectName: "spracheHinzu"
                text: qsTranslate("Kelvane", "Sprache hinzufügen")
                enabled: area.a.hinzuAn
                onClicked: addMenu.open()
                // The languages, the divider, the original sound: a Repeater's items would land
                // after the fixed ones, so the languages are put in at their places.
                Menu {
                    id: addMenu
                    objectName: "spracheHinzuMenue"
                    y: addButton.height
                    Instantiator {
                        model: area.a.hinzu
                        delegate: MenuItem {
                            id: addEntry
                            required property var modelData
                            text: addEntry.modelData.text
                            contentItem: Label { text: addEntry.modelData.text; textFormat: Text.PlainText }
                            onTriggered: area.ausgang.requestLanguage(addEntry.modelData.code, 0, true) // qmllint disable unqualified
                        }
                        onObjectAdded: function (index, object) { addMenu.insertItem(index, object) }
                        onObjectRemoved: function (index, object) { addMenu.removeItem(object) }
                    }
                    MenuSeparator { visible: area.a.hinzuOriginal }
                    MenuItem {
                        visible: area.a.hinzuOriginal
                        height: visible ? implicitHeight : 0
                        text: qsTranslate("Kelvane", "Originalton · ohne Übersetzung")
                        onTriggered: area.ausgang.requestLanguage("original", 0, true)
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
                        onTriggered: area.ausgang.layoutStereo()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Jede Sprache auf einen eigenen Kanal")
                        onTriggered: area.ausgang.layoutOwnChannels()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Eine Sprache auf alle Kanäle")
                        onTriggered: area.ausgang.layoutAllChannels()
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
            visible: area.st.da
            spacing: Theme.hairSpace
            Notice {
                objectName: "interfaceStatus"
                symbol: area.st.symbol !== undefined ? area.st.symbol : "circle"
                tone: area.st.tone !== undefined ? area.st.tone : "secondary"
                text: area.st.text !== undefined ? area.st.text : ""
            }
            Label {
                visible: text !== ""
                text: area.st.verzoegerung !== undefined ? area.st.verzoegerung : ""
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
        visible: area.frage.offen
        title: area.frage.titel !== undefined ? area.frage.titel : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (area.frage.offen) area.ausgang.cancel()
        contentItem: Label {
            text: area.frage.text !== undefined ? area.frage.text : ""
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: Theme.space
            Item { Layout.fillWidth: true }
            Button {
                objectName: "bestaetigen"
                text: area.frage.knopf !== undefined ? area.frage.knopf : ""
                highlighted: true
                onClicked: area.ausgang.confirm()
            }
            Button {
                objectName: "abbrechen"
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: area.ausgang.cancel()
            }
            Item { Layout.preferredWidth: 4 }
        }
    }
}
