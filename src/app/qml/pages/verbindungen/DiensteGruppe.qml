import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The outside services whose keys this computer keeps: whether a key is stored, the free key
// test, and a secure field to enter or replace it. A key is never shown.
KelvaneGruppe {
    id: gruppe
    required property VerbindungenPageModel seite
    property bool mitTitel: true
    // What is typed into a key field, by service: every change of the page's state builds the
    // rows anew, and a failed save must not take the typed key with it.
    property var entwuerfe: ({})
    titel: mitTitel ? qsTranslate("Kelvane", "Dienste") : ""
    fuss: qsTranslate("Kelvane", "Schlüssel bleiben im Schlüsselbund (Secret Service) dieses Computers und werden nie angezeigt. „Testen“ fragt nur das Konto ab und kostet nichts.")

    Repeater {
        model: gruppe.seite.dienste
        delegate: ColumnLayout {
            id: dienst
            required property var modelData
            required property int index
            spacing: Theme.space
            Layout.fillWidth: true
            // Later: the test it may start changes the list this row belongs to.
            Component.onCompleted: Qt.callLater(gruppe.seite.dienstGezeigt, modelData.id) // qmllint disable unqualified
            Connections {
                target: gruppe.seite // qmllint disable unqualified
                function onSchluesselGespeichert(id) {
                    if (id !== dienst.modelData.id) return
                    delete gruppe.entwuerfe[id] // qmllint disable unqualified
                    schluessel.text = ""
                }
            }
            Rectangle { visible: dienst.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
            RowLayout {
                spacing: Theme.mediumSpace
                Layout.fillWidth: true
                SymbolKachel { symbol: dienst.modelData.symbol; farbe: dienst.modelData.farbe; groesse: Theme.groupTile }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: dienst.modelData.titel; Layout.fillWidth: true }
                    Label {
                        visible: text !== ""
                        text: dienst.modelData.hinweis
                        font.pixelSize: Theme.smallFont
                        color: Theme.farbe("secondary", palette)
                    }
                }
                BusyIndicator {
                    visible: dienst.modelData.zustandArt === "laeuft"
                    running: visible
                    Layout.preferredWidth: Theme.busyIndicator
                    Layout.preferredHeight: Theme.busyIndicator
                }
                ZustandMarke {
                    visible: dienst.modelData.zustandArt === "marke"
                    text: dienst.modelData.marke
                    farbton: dienst.modelData.markeFarbton
                    betont: dienst.modelData.betont
                }
                Button {
                    visible: dienst.modelData.testen
                    enabled: !dienst.modelData.testLaeuft
                    text: qsTranslate("Kelvane", "Testen")
                    onClicked: gruppe.seite.dienstTesten(dienst.modelData.id) // qmllint disable unqualified
                }
                Button {
                    visible: dienst.modelData.aendernKnopf
                    flat: true
                    text: qsTranslate("Kelvane", "Ändern …")
                    onClicked: gruppe.seite.schluesselAendern(dienst.modelData.id, true) // qmllint disable unqualified
                }
            }
            RowLayout {
                visible: dienst.modelData.editor
                spacing: Theme.space
                Layout.fillWidth: true
                TextField {
                    id: schluessel
                    objectName: "schluessel_" + dienst.modelData.id
                    text: gruppe.entwuerfe[dienst.modelData.id] ?? "" // qmllint disable unqualified
                    onTextChanged: gruppe.entwuerfe[dienst.modelData.id] = text // qmllint disable unqualified
                    echoMode: TextInput.Password
                    placeholderText: dienst.modelData.platzhalter
                    Accessible.name: dienst.modelData.zugang
                    Layout.fillWidth: true
                    onAccepted: gruppe.seite.schluesselSpeichern(dienst.modelData.id, text) // qmllint disable unqualified
                }
                Button {
                    text: qsTranslate("Kelvane", "Speichern")
                    highlighted: true
                    enabled: gruppe.seite.schluesselPasst(schluessel.text) // qmllint disable unqualified
                    onClicked: gruppe.seite.schluesselSpeichern(dienst.modelData.id, schluessel.text) // qmllint disable unqualified
                }
                Button {
                    visible: dienst.modelData.aendern
                    flat: true
                    text: qsTranslate("Kelvane", "Abbrechen")
                    onClicked: {
                        delete gruppe.entwuerfe[dienst.modelData.id] // qmllint disable unqualified
                        schluessel.text = ""
                        gruppe.seite.schluesselAendern(dienst.modelData.id, false) // qmllint disable unqualified
                    }
                }
            }
            Label {
                visible: dienst.modelData.editor && dienst.modelData.linkText !== ""
                text: dienst.modelData.linkText
                font.pixelSize: Theme.smallFont
                color: palette.link
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: gruppe.seite.oeffnen(dienst.modelData.link) // qmllint disable unqualified
                }
            }
            Label {
                objectName: "schluesselFehler_" + dienst.modelData.id
                visible: text !== ""
                text: dienst.modelData.fehler
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: Theme.smallFont
                color: Theme.orange
            }
        }
    }
}
