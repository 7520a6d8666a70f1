import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "QR-Code": the visitors' address as a large code and as text, where the address comes
// from, copying it, and the A4 notice with its preview and the print dialog.
Item {
    id: page
    objectName: "qrPage"
    readonly property QRCodePageModel pageModel: QRCodePageModel
    // The model's maps as plain values, for qmllint 6.4.
    readonly property var ipHint: pageModel.ipHint
    readonly property var guestRow: pageModel.guestRow
    // The account's listener link comes from the online-sending model, which is asked while shown.
    Component.onCompleted: AppModel.online.setActive(true)
    Component.onDestruction: AppModel.online.setActive(false)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            x: 24
            width: parent.width - 48
            spacing: Theme.largeSpace
            Item { Layout.preferredHeight: 8 }

            // Where the address comes from.
            RowLayout {
                visible: !page.pageModel.choiceDa
                spacing: Theme.smallSpace
                Symbol { name: "dot.radiowaves.left.and.right"; tone: "secondary"; size: Theme.inlineSymbol }
                Label {
                    text: qsTranslate("Kelvane", "Zuhörer-Link vom Konto (Online über das Konto) – wechselt bei Bedarf von selbst.")
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            ColumnLayout {
                visible: page.pageModel.choiceDa
                spacing: Theme.tightSpace
                Layout.maximumWidth: Theme.qrPickerMaximumWidth
                Layout.fillWidth: true
                Label { text: qsTranslate("Kelvane", "Adresse im QR-Code"); color: Theme.colour("secondary", palette) }
                TabBar {
                    id: modeChoice
                    objectName: "qrModus"
                    Layout.fillWidth: true
                    currentIndex: page.pageModel.mode
                    onCurrentIndexChanged: if (currentIndex !== page.pageModel.mode) page.pageModel.setMode(currentIndex)
                    TabButton { text: qsTranslate("Kelvane", "Im WLAN · Name") }
                    TabButton { text: qsTranslate("Kelvane", "Im WLAN · IP-Adresse") }
                    TabButton { text: qsTranslate("Kelvane", "Online (auch 5G)") }
                }
            }
            Label {
                visible: page.ipHint.da
                text: page.ipHint.text
                font.pixelSize: Theme.smallFont
                color: Theme.colour(page.ipHint.tone, palette)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "onlineAus"
                visible: page.pageModel.onlineOff
                spacing: Theme.space
                Symbol { name: "exclamationmark.circle.fill"; tone: "orange"; size: Theme.inlineSymbol }
                Label { text: qsTranslate("Kelvane", "Online-Zugang ist aus.") }
                Button {
                    text: qsTranslate("Kelvane", "Einschalten")
                    font.pixelSize: Theme.smallFont
                    onClicked: page.pageModel.switchOn()
                }
            }

            RowLayout {
                spacing: Theme.hugeSpace
                Layout.fillWidth: true
                // A column of the square's width at the left: the address and the hint below
                // the code would otherwise make it share the row's spare width.
                ColumnLayout {
                    objectName: "qrSpalte"
                    spacing: Theme.mediumSpace
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: false
                    Layout.minimumWidth: Theme.qrPageSquare
                    Layout.preferredWidth: Theme.qrPageSquare
                    Layout.maximumWidth: Theme.qrPageSquare
                    Rectangle {
                        objectName: "qrQuadrat"
                        implicitWidth: Theme.qrPageSquare
                        implicitHeight: Theme.qrPageSquare
                        Layout.alignment: Qt.AlignHCenter
                        radius: Theme.qrPageRadius
                        color: Theme.qrLight
                        opacity: page.pageModel.onlineOff ? Theme.qrOffOpacity : 1
                        Accessible.name: qsTranslate("Kelvane", "QR-Code: ") + page.pageModel.address
                        QRCode {
                            anchors.fill: parent
                            anchors.margins: Theme.qrPageMargin
                            visible: page.pageModel.addressValid
                            text: page.pageModel.address
                            colour: Theme.qrDark
                        }
                        Label {
                            anchors.fill: parent
                            anchors.margins: Theme.qrPageMargin
                            visible: !page.pageModel.addressValid
                            text: page.pageModel.printHint
                            textFormat: Text.PlainText
                            color: Theme.red
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    TextEdit {
                        objectName: "qrAdresse"
                        text: page.pageModel.address
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        color: palette.windowText
                        horizontalAlignment: TextEdit.AlignHCenter
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: page.guestRow.da
                        text: page.guestRow.text
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour(page.guestRow.tone, palette)
                        Layout.alignment: Qt.AlignHCenter
                    }
                    RowLayout {
                        spacing: Theme.space
                        Layout.alignment: Qt.AlignHCenter
                        Button {
                            objectName: "kopieren"
                            text: page.pageModel.copyText
                            icon.source: Theme.symbol("doc.on.doc", palette.buttonText.toString())
                            onClicked: page.pageModel.copy()
                        }
                        Button {
                            id: printButton
                            objectName: "drucken"
                            text: qsTranslate("Kelvane", "Drucken …")
                            // The style draws a highlighted button light with dark text; the symbol goes with the text.
                            icon.source: Theme.symbol("printer", palette.buttonText.toString())
                            highlighted: true
                            enabled: page.pageModel.printable
                            onClicked: page.pageModel.print()
                            HoverHandler { id: printHover }
                            ToolTip.visible: printHover.hovered
                            ToolTip.text: qsTranslate("Kelvane", "A4-Aushang drucken oder im Druckdialog als PDF sichern")
                        }
                    }
                    Label {
                        objectName: "druckHinweis"
                        visible: page.pageModel.addressValid && page.pageModel.printHint !== ""
                        text: page.pageModel.printHint
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.orange
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    spacing: Theme.mediumSpace
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: false
                    Label { text: qsTranslate("Kelvane", "Aushang (A4)"); font.bold: true }
                    Rectangle {
                        id: preview
                        implicitWidth: Theme.qrPosterWidth * Theme.qrPosterScale
                        implicitHeight: Theme.qrPosterHeight * Theme.qrPosterScale
                        color: "white"
                        border.color: palette.mid
                        border.width: Theme.line
                        Accessible.ignored: true
                        // The sheet's shadow: black at 12 %, 2 points down, softened over 4.
                        Rectangle {
                            z: -1
                            x: -1
                            y: 1
                            width: preview.width + 2
                            height: preview.height + 2
                            radius: Theme.qrShadowRadius
                            color: "black"
                            opacity: Theme.qrPosterShadow / 2
                        }
                        Rectangle {
                            z: -2
                            x: -3
                            y: -1
                            width: preview.width + 6
                            height: preview.height + 6
                            radius: Theme.qrOuterShadowRadius
                            color: "black"
                            opacity: Theme.qrPosterShadow / 2
                        }
                        QRPoster {
                            objectName: "aushangVorschau"
                            anchors.fill: parent
                            // A refused address is on no notice either.
                            url: page.pageModel.addressValid ? page.pageModel.address : ""
                            wifi: page.pageModel.posterWifi
                            online: page.pageModel.posterOnline
                        }
                    }
                    Label {
                        visible: page.pageModel.posterOnline
                        text: qsTranslate("Kelvane", "Online: ohne „Join WiFi“, geht mit mobilen Daten.")
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        Layout.preferredWidth: Theme.qrSideWidth
                    }
                    ColumnLayout {
                        visible: !page.pageModel.posterOnline
                        spacing: Theme.tightSpace
                        Label { text: qsTranslate("Kelvane", "WLAN-Name (optional)"); color: Theme.colour("secondary", palette) }
                        TextField {
                            objectName: "wlanName"
                            text: page.pageModel.wifiName
                            placeholderText: page.pageModel.wifiPlaceholder
                            Layout.preferredWidth: Theme.qrSideWidth
                            onTextEdited: page.pageModel.setWifiName(text)
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
