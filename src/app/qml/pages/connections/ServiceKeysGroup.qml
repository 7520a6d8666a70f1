import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The outside services whose keys this computer keeps: whether a key is stored, the free key
// test, and a secure field to enter or replace it. A key is never shown.
KelvaneGroup {
    id: group
    required property ConnectionsPageModel pageModel
    property bool withTitle: true
    // What is typed into a key field, by service: every change of the page's state builds the
    // rows anew, and a failed save must not take the typed key with it.
    property var drafts: ({})
    heading: withTitle ? qsTranslate("Kelvane", "Dienste") : ""
    footnote: qsTranslate("Kelvane", "Schlüssel bleiben im Schlüsselbund (Secret Service) dieses Computers und werden nie angezeigt. „Testen“ fragt nur das Konto ab und kostet nichts.")

    Repeater {
        model: group.pageModel.services
        delegate: ColumnLayout {
            id: service
            required property var modelData
            required property int index
            spacing: Theme.space
            Layout.fillWidth: true
            // Later: the test it may start changes the list this row belongs to.
            Component.onCompleted: Qt.callLater(group.pageModel.serviceShown, modelData.id) // qmllint disable unqualified
            Connections {
                target: group.pageModel // qmllint disable unqualified
                function onKeySaved(id) {
                    if (id !== service.modelData.id) return
                    delete group.drafts[id] // qmllint disable unqualified
                    key.text = ""
                }
            }
            Rectangle { visible: service.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
            RowLayout {
                spacing: Theme.mediumSpace
                Layout.fillWidth: true
                SymbolTile { symbol: service.modelData.symbol; colour: service.modelData.colour; size: Theme.groupTile }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: service.modelData.title; Layout.fillWidth: true }
                    Label {
                        visible: text !== ""
                        text: service.modelData.hint
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                    }
                }
                BusyIndicator {
                    visible: service.modelData.phaseKind === "laeuft"
                    running: visible
                    Layout.preferredWidth: Theme.busyIndicator
                    Layout.preferredHeight: Theme.busyIndicator
                }
                PhaseBadge {
                    visible: service.modelData.phaseKind === "marke"
                    text: service.modelData.brand
                    tone: service.modelData.brandTone
                    emphasised: service.modelData.emphasised
                }
                Button {
                    visible: service.modelData.test
                    enabled: !service.modelData.testRunning
                    text: qsTranslate("Kelvane", "Testen")
                    onClicked: group.pageModel.serviceTest(service.modelData.id) // qmllint disable unqualified
                }
                Button {
                    visible: service.modelData.changeButton
                    flat: true
                    text: qsTranslate("Kelvane", "Ändern …")
                    onClicked: group.pageModel.keyChange(service.modelData.id, true) // qmllint disable unqualified
                }
            }
            RowLayout {
                visible: service.modelData.editor
                spacing: Theme.space
                Layout.fillWidth: true
                TextField {
                    id: key
                    objectName: "schluessel_" + service.modelData.id
                    text: group.drafts[service.modelData.id] ?? "" // qmllint disable unqualified
                    onTextChanged: group.drafts[service.modelData.id] = text // qmllint disable unqualified
                    echoMode: TextInput.Password
                    placeholderText: service.modelData.placeholder
                    Accessible.name: service.modelData.accessibleName
                    Layout.fillWidth: true
                    onAccepted: group.pageModel.keySave(service.modelData.id, text) // qmllint disable unqualified
                }
                Button {
                    text: qsTranslate("Kelvane", "Speichern")
                    highlighted: true
                    enabled: group.pageModel.keyFits(key.text) // qmllint disable unqualified
                    onClicked: group.pageModel.keySave(service.modelData.id, key.text) // qmllint disable unqualified
                }
                Button {
                    visible: service.modelData.changing
                    flat: true
                    text: qsTranslate("Kelvane", "Abbrechen")
                    onClicked: {
                        delete group.drafts[service.modelData.id] // qmllint disable unqualified
                        key.text = ""
                        group.pageModel.keyChange(service.modelData.id, false) // qmllint disable unqualified
                    }
                }
            }
            Label {
                visible: service.modelData.editor && service.modelData.linkText !== ""
                text: service.modelData.linkText
                font.pixelSize: Theme.smallFont
                color: palette.link
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: group.pageModel.open(service.modelData.link) // qmllint disable unqualified
                }
            }
            Label {
                objectName: "schluesselFehler_" + service.modelData.id
                visible: text !== ""
                text: service.modelData.error
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: Theme.smallFont
                color: Theme.orange
            }
        }
    }
}
