import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The block "Adressen": the banner about the public domain, the rows with their dots, links
// and notes, and "Prüfen" with the time of the last pass.
ColumnLayout {
    id: rowList
    required property StatusPageModel status
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var banner: status.banner
    readonly property var checkLine: status.checkLine
    spacing: Theme.space

    Rectangle {
        visible: rowList.banner.shown
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + 20
        radius: Theme.bannerRadius
        color: Theme.toneFill(rowList.banner.tone, palette, Theme.bannerShare)
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: Theme.mediumSpace
            spacing: Theme.mediumSpace
            Symbol {
                name: rowList.banner.error ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill"
                tone: rowList.banner.tone
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                TextEdit {
                    text: rowList.banner.text
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: palette.windowText
                    Layout.fillWidth: true
                }
                RowLayout {
                    visible: rowList.banner.alternativeURL !== ""
                    spacing: Theme.wideSpace
                    Label {
                        text: "<a href='x'>" + rowList.banner.alternativeShown + "</a>"
                        font.family: "monospace"
                        font.weight: Font.DemiBold
                        onLinkActivated: rowList.status.openURL(rowList.banner.alternativeURL)
                    }
                    Label {
                        text: "<a href='x'>" + qsTranslate("Kelvane", "Admin") + "</a>"
                        onLinkActivated: rowList.status.openURL(rowList.banner.alternativeAdminURL)
                    }
                }
            }
        }
    }

    Button {
        flat: true
        Layout.fillWidth: true
        onClicked: rowList.status.addressesExpanded = !rowList.status.addressesExpanded
        Accessible.description: rowList.status.addressesExpanded ? qsTranslate("Kelvane", "ausgeklappt")
                                                               : qsTranslate("Kelvane", "eingeklappt")
        contentItem: RowLayout {
            spacing: Theme.smallSpace
            Symbol {
                name: "chevron.right"
                size: Theme.smallSymbol
                rotation: rowList.status.addressesExpanded ? 90 : 0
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
        visible: rowList.status.addressesExpanded
        Layout.leftMargin: Theme.largerSpace
        Layout.fillWidth: true
        spacing: Theme.smallSpace
        Repeater {
            model: rowList.status.addressRows
            // Qt 6.4's qmllint takes the block's ids for unknown names inside a delegate with required
            // properties (6.5 knows them with ComponentBehavior: Bound).
            delegate: RowLayout {
                id: address
                spacing: Theme.space
                // {dot, label, shown, guestURL, adminURL, note, noteTone}
                required property var row
                Point {
                    tone: address.row.dot
                    size: Theme.addressDot
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: Theme.snugSpace
                }
                ColumnLayout {
                    spacing: 1
                    RowLayout {
                        spacing: Theme.space
                        Label {
                            text: address.row.label
                            color: Theme.colour("secondary", palette)
                            elide: Text.ElideRight
                            Layout.preferredWidth: Theme.addressLabelWidth
                        }
                        TextEdit {
                            text: address.row.shown
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            color: palette.windowText
                        }
                        Label {
                            visible: address.row.guestURL !== ""
                            text: "<a href='x'>" + qsTranslate("Kelvane", "Gäste") + "</a>"
                            onLinkActivated: rowList.status.openURL(address.row.guestURL) // qmllint disable unqualified
                        }
                        Label {
                            visible: address.row.adminURL !== ""
                            text: "<a href='x'>" + qsTranslate("Kelvane", "Admin") + "</a>"
                            onLinkActivated: rowList.status.openURL(address.row.adminURL) // qmllint disable unqualified
                        }
                    }
                    Label {
                        visible: address.row.note !== ""
                        text: address.row.note
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour(address.row.noteTone, palette)
                        Layout.leftMargin: Theme.addressLabelWidth + 8
                    }
                }
            }
        }
        RowLayout {
            spacing: Theme.space
            Layout.topMargin: Theme.hairSpace
            Button {
                text: qsTranslate("Kelvane", "Prüfen")
                icon.source: Theme.symbol("arrow.clockwise", palette.buttonText.toString())
                enabled: rowList.checkLine.buttonEnabled
                onClicked: rowList.status.checkNow()
            }
            BusyIndicator {
                visible: rowList.checkLine.progress
                running: visible
                implicitWidth: Theme.busyIndicator
                implicitHeight: Theme.busyIndicator
            }
            Label {
                visible: !rowList.checkLine.progress && rowList.checkLine.text !== ""
                text: rowList.checkLine.text
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
            }
        }
    }
}
