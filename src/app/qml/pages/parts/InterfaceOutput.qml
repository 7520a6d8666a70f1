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
    required property InterfaceOutputModel outputModel
    readonly property var a: outputModel.output
    readonly property var st: outputModel.status
    readonly property var question: outputModel.question
    spacing: Theme.mediumSpace

    Component.onCompleted: outputModel.shown(true)
    Component.onDestruction: outputModel.shown(false)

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
                checked: area.a.on
                onToggled: {
                    area.outputModel.setEnabled(checked)
                    checked = Qt.binding(function () { return area.a.on })
                }
            }
        }
        FormRow {
            heading: qsTranslate("Kelvane", "Ausgabegerät")
            ClearChoice {
                objectName: "ausgabeGeraet"
                model: area.a.devices
                currentIndex: area.a.deviceIndex
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.pickerMaximumWidth
                onActivated: index => area.outputModel.chooseDevice(area.a.devices[index].tag)
            }
        }
        FormRow {
            visible: area.a.channelsText !== ""
            heading: qsTranslate("Kelvane", "Kanäle am Gerät")
            Label {
                text: area.a.channelsText
                font.family: "monospace"
                color: Theme.colour("secondary", palette)
            }
        }
        ColumnLayout {
            visible: area.a.missing
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Notice { objectName: "geraetFehlt"; text: area.a.missingText }
            RowLayout {
                Button {
                    text: qsTranslate("Kelvane", "Geräte neu laden")
                    onClicked: area.outputModel.reloadDevices()
                }
                Button {
                    objectName: "aufStandard"
                    visible: area.a.fallbackPresent
                    text: qsTranslate("Kelvane", "Auf Standardausgabe umstellen …")
                    onClicked: area.outputModel.askFallback()
                }
            }
        }
        FormRow {
            visible: !area.a.missing
            Button {
                text: qsTranslate("Kelvane", "Geräte neu laden")
                onClicked: area.outputModel.reloadDevices()
            }
        }
        Repeater {
            model: area.outputModel.lines
            delegate: LanguageLine {
                required property var modelData
                required property int index
                entry: modelData
                row: index
                outputModel: area.outputModel // qmllint disable unqualified
                Layout.fillWidth: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                id: addButton
                objectName: "spracheHinzu"
                text: qsTranslate("Kelvane", "Sprache hinzufügen")
                enabled: area.a.addEnabled
                onClicked: addMenu.open()
                // The languages, the divider, the original sound: a Repeater's items would land
                // after the fixed ones, so the languages are put in at their places.
                Menu {
                    id: addMenu
                    objectName: "spracheHinzuMenue"
                    y: addButton.height
                    Instantiator {
                        model: area.a.add
                        delegate: MenuItem {
                            id: addEntry
                            required property var modelData
                            text: addEntry.modelData.text
                            contentItem: Label { text: addEntry.modelData.text; textFormat: Text.PlainText }
                            onTriggered: area.outputModel.requestLanguage(addEntry.modelData.code, 0, true) // qmllint disable unqualified
                        }
                        onObjectAdded: function (index, object) { addMenu.insertItem(index, object) }
                        onObjectRemoved: function (index, object) { addMenu.removeItem(object) }
                    }
                    MenuSeparator { visible: area.a.addOriginal }
                    MenuItem {
                        visible: area.a.addOriginal
                        height: visible ? implicitHeight : 0
                        text: qsTranslate("Kelvane", "Originalton · ohne Übersetzung")
                        onTriggered: area.outputModel.requestLanguage("original", 0, true)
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
                        onTriggered: area.outputModel.layoutStereo()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Jede Sprache auf einen eigenen Kanal")
                        onTriggered: area.outputModel.layoutOwnChannels()
                    }
                    MenuItem {
                        text: qsTranslate("Kelvane", "Eine Sprache auf alle Kanäle")
                        onTriggered: area.outputModel.layoutAllChannels()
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
            visible: area.st.present
            spacing: Theme.hairSpace
            Notice {
                objectName: "interfaceStatus"
                symbol: area.st.symbol !== undefined ? area.st.symbol : "circle"
                tone: area.st.tone !== undefined ? area.st.tone : "secondary"
                text: area.st.text !== undefined ? area.st.text : ""
            }
            Label {
                visible: text !== ""
                text: area.st.delay !== undefined ? area.st.delay : ""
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
        visible: area.question.open
        title: area.question.title !== undefined ? area.question.title : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (area.question.open) area.outputModel.cancel()
        contentItem: Label {
            text: area.question.text !== undefined ? area.question.text : ""
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: Theme.space
            Item { Layout.fillWidth: true }
            Button {
                objectName: "bestaetigen"
                text: area.question.button !== undefined ? area.question.button : ""
                highlighted: true
                onClicked: area.outputModel.confirm()
            }
            Button {
                objectName: "abbrechen"
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: area.outputModel.cancel()
            }
            Item { Layout.preferredWidth: 4 }
        }
    }
}
