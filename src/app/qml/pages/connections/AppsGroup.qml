import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The sibling apps: one row per app with its device, address and pairing state, the check of all
// pairings, and an address by hand for an app that is not found by itself.
KelvaneGroup {
    id: group
    required property ConnectionsPageModel pageModel
    property bool withTitle: true
    readonly property var a: pageModel.apps
    heading: withTitle ? qsTranslate("Kelvane", "Verbundene Apps") : ""
    footnote: a.footer

    Notice {
        visible: group.a.hint !== ""
        symbol: "info.circle"
        tone: "secondary"
        text: group.a.hint
    }
    Repeater {
        model: group.a.rows
        delegate: ColumnLayout {
            id: row
            required property var modelData
            required property int index
            spacing: Theme.mediumSpace
            Layout.fillWidth: true
            Rectangle { visible: row.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
            RowLayout {
                objectName: "appZeile"
                spacing: Theme.mediumSpace
                Layout.fillWidth: true
                SymbolTile { symbol: row.modelData.symbol; colour: row.modelData.colour; size: Theme.groupTile }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: Theme.tightSpace
                        // Fills, so the column does and the badge sits at the row's end.
                        Layout.fillWidth: true
                        Label { text: row.modelData.name }
                        Label {
                            visible: row.modelData.extra !== ""
                            text: "(" + row.modelData.extra + ")"
                            color: Theme.colour("secondary", palette)
                        }
                    }
                    Label {
                        visible: text !== ""
                        text: row.modelData.addressLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: text !== ""
                        text: row.modelData.detailLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour(row.modelData.brandTone, palette)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        Layout.fillWidth: true
                    }
                }
                PhaseBadge {
                    text: row.modelData.brand
                    tone: row.modelData.brandTone
                    emphasised: row.modelData.emphasised
                    ToolTip.visible: brandPointer.hovered
                    ToolTip.text: row.modelData.tooltip
                    HoverHandler { id: brandPointer }
                }
                ToolButton {
                    id: handButton
                    visible: group.a.addressShown // qmllint disable unqualified
                    icon.source: Theme.symbol("ellipsis.circle", palette.buttonText.toString())
                    ToolTip.visible: hovered
                    ToolTip.text: qsTranslate("Kelvane", "Adresse von Hand")
                    Accessible.name: qsTranslate("Kelvane", "Adresse von Hand für") + " " + row.modelData.name
                    onClicked: {
                        handField.text = group.pageModel.openAddress(row.modelData.art) // qmllint disable unqualified
                        handPopup.open()
                    }
                    Popup {
                        id: handPopup
                        y: handButton.height
                        width: Theme.addressPopoverWidth
                        padding: Theme.roomySpace
                        onClosed: group.pageModel.openAddress("") // qmllint disable unqualified
                        Connections {
                            target: group.pageModel // qmllint disable unqualified
                            function onAddressDone() { handPopup.close() }
                        }
                        ColumnLayout {
                            anchors.fill: parent
                            spacing: Theme.space
                            Label {
                                text: qsTranslate("Kelvane", "Adresse von Hand –") + " " + row.modelData.name
                                font.bold: true
                            }
                            Label {
                                text: qsTranslate("Kelvane", "Nur nötig, wenn die App nicht gefunden wird. Leer = wieder automatisch suchen.")
                                font.pixelSize: Theme.smallFont
                                color: Theme.colour("secondary", palette)
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            TextField {
                                id: handField
                                placeholderText: qsTranslate("Kelvane", "z. B. 10.0.0.5:8080")
                                Layout.fillWidth: true
                                onAccepted: group.pageModel.addressAdopt(row.modelData.art, text) // qmllint disable unqualified
                            }
                            Label {
                                visible: text !== ""
                                text: group.pageModel.addressError // qmllint disable unqualified
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.smallFont
                                color: Theme.orange
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            RowLayout {
                                Item { Layout.fillWidth: true }
                                Button {
                                    text: qsTranslate("Kelvane", "Abbrechen")
                                    onClicked: handPopup.close()
                                }
                                Button {
                                    text: qsTranslate("Kelvane", "Übernehmen")
                                    highlighted: true
                                    onClicked: group.pageModel.addressAdopt(row.modelData.art, handField.text) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    RowLayout {
        visible: group.a.checkShown
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        BusyIndicator {
            visible: group.a.checking
            running: visible
            Layout.preferredWidth: Theme.busyIndicator
            Layout.preferredHeight: Theme.busyIndicator
        }
        Button {
            objectName: "jetztPruefen"
            visible: !group.a.checking
            text: qsTranslate("Kelvane", "Jetzt prüfen")
            enabled: group.a.checkEnabled
            onClicked: group.pageModel.check()
        }
    }
}
