import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Farben.js" as F

// The block "Adressen": the banner about the public domain, the rows with their dots, links
// and notes, and "Prüfen" with the time of the last pass.
ColumnLayout {
    id: liste
    readonly property var status: appModel.statusPage
    spacing: 8

    Rectangle {
        visible: liste.status.banner.shown
        Layout.fillWidth: true
        implicitHeight: bannerZeile.implicitHeight + 20
        radius: 8
        color: F.fuellung(liste.status.banner.ton, palette, 0.12)
        RowLayout {
            id: bannerZeile
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Symbol {
                name: liste.status.banner.error ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill"
                ton: liste.status.banner.ton
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                TextEdit {
                    text: liste.status.banner.text
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: palette.windowText
                    Layout.fillWidth: true
                }
                RowLayout {
                    visible: liste.status.banner.alternativeURL !== ""
                    spacing: 12
                    Label {
                        text: "<a href='x'>" + liste.status.banner.alternativeShown + "</a>"
                        font.family: "monospace"
                        font.weight: Font.DemiBold
                        onLinkActivated: liste.status.openURL(liste.status.banner.alternativeURL)
                    }
                    Label {
                        text: "<a href='x'>" + qsTranslate("Kelvane", "Admin") + "</a>"
                        onLinkActivated: liste.status.openURL(liste.status.banner.alternativeAdminURL)
                    }
                }
            }
        }
    }

    Button {
        flat: true
        Layout.fillWidth: true
        onClicked: liste.status.addressesExpanded = !liste.status.addressesExpanded
        Accessible.description: liste.status.addressesExpanded ? qsTranslate("Kelvane", "ausgeklappt")
                                                               : qsTranslate("Kelvane", "eingeklappt")
        contentItem: RowLayout {
            spacing: 6
            Symbol {
                name: "chevron.right"
                groesse: 12
                rotation: liste.status.addressesExpanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
            Label {
                text: qsTranslate("Kelvane", "Adressen")
                font.bold: true
            }
            Item { Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        visible: liste.status.addressesExpanded
        Layout.leftMargin: 18
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: liste.status.addressRows
            delegate: RowLayout {
                spacing: 8
                required property var row
                Punkt {
                    ton: row.dot
                    groesse: 9
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 5
                }
                ColumnLayout {
                    spacing: 1
                    RowLayout {
                        spacing: 8
                        Label {
                            text: row.label
                            color: F.farbe("secondary", palette)
                            elide: Text.ElideRight
                            Layout.preferredWidth: 110
                        }
                        TextEdit {
                            text: row.shown
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            color: palette.windowText
                        }
                        Label {
                            visible: row.guestURL !== ""
                            text: "<a href='x'>" + qsTranslate("Kelvane", "Gäste") + "</a>"
                            onLinkActivated: liste.status.openURL(row.guestURL)
                        }
                        Label {
                            visible: row.adminURL !== ""
                            text: "<a href='x'>" + qsTranslate("Kelvane", "Admin") + "</a>"
                            onLinkActivated: liste.status.openURL(row.adminURL)
                        }
                    }
                    Label {
                        visible: row.note !== ""
                        text: row.note
                        font.pixelSize: 11
                        color: F.farbe(row.noteTon, palette)
                        Layout.leftMargin: 118
                    }
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 2
            Button {
                text: qsTranslate("Kelvane", "Prüfen")
                icon.source: shell.symbol("arrow.clockwise", palette.buttonText.toString())
                enabled: liste.status.checkLine.buttonEnabled
                onClicked: liste.status.checkNow()
            }
            BusyIndicator {
                visible: liste.status.checkLine.progress
                running: visible
                implicitWidth: 18
                implicitHeight: 18
            }
            Label {
                visible: !liste.status.checkLine.progress && liste.status.checkLine.text !== ""
                text: liste.status.checkLine.text
                font.pixelSize: 11
                color: F.farbe("secondary", palette)
            }
        }
    }
}
