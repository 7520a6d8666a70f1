import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The setup assistant: welcome, network, password, other apps, this app's keys, summary. It owns
// only the current step; every change goes through the embedded groups. "Fertig" and "Später"
// close it alike and mark the setup done.
ColumnLayout {
    id: assistant
    required property ConnectionsPageModel pageModel
    // The sheet checks the addresses itself: not over the status page, whose list does.
    property bool checksAddresses: true
    readonly property var e: pageModel.assistantView
    readonly property var account: pageModel.account
    readonly property bool networkStep: e.step === 1
    onNetworkStepChanged: pageModel.networkShown(networkStep, checksAddresses)
    spacing: 0

    Component.onCompleted: { pageModel.setupBegun(); pageModel.shown(true); pageModel.networkShown(networkStep, checksAddresses) }
    Component.onDestruction: { pageModel.networkShown(false, false); pageModel.shown(false) }
    Keys.onEscapePressed: if (assistant.e.laterShown) assistant.pageModel.setupEnd(false)
    Keys.onReturnPressed: primaryButton.clicked()

    RowLayout {
        spacing: Theme.wideSpace
        Layout.fillWidth: true
        Layout.margins: Theme.wideSpace
        Layout.leftMargin: Theme.sectionSpace
        Layout.rightMargin: Theme.sectionSpace
        RowLayout {
            objectName: "schrittAnzeige"
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Repeater {
                model: assistant.e.indicator
                delegate: ColumnLayout {
                    id: point
                    required property var modelData
                    spacing: Theme.tightSpace
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Accessible.name: modelData.accessibleName
                    Rectangle {
                        Layout.fillWidth: true
                        height: Theme.stepBar
                        radius: height / 2
                        color: point.modelData.reached ? palette.highlight : palette.mid
                    }
                    Label {
                        text: point.modelData.title
                        font.pixelSize: Theme.tinyFont
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        color: point.modelData.current ? palette.windowText : Theme.colour("secondary", palette)
                    }
                }
            }
        }
        Button {
            visible: assistant.e.laterShown
            text: qsTranslate("Kelvane", "Später")
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Assistent schließen – später über Hilfe › Einrichtungsassistent …")
            onClicked: assistant.pageModel.setupEnd(false)
        }
    }
    Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        ColumnLayout {
            x: 24
            width: parent.width - 48
            spacing: Theme.largeSpace
            Item { Layout.preferredHeight: 8 }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label {
                    objectName: "schrittTitel"
                    text: assistant.e.title
                    font.bold: true
                    font.pixelSize: Theme.serverTitleFont
                }
                Label {
                    visible: text !== ""
                    text: assistant.e.text
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item {
                visible: assistant.e.step === 0
                Layout.fillWidth: true
                implicitHeight: Theme.assistantPicture
                Chart {
                    anchors.fill: parent
                    visible: assistant.e.family
                    ownApp: assistant.e.ownApp
                }
                BrandImage {
                    anchors.fill: parent
                    visible: !assistant.e.family
                    name: assistant.e.ownName
                    extra: assistant.e.extra
                }
            }
            ColumnLayout {
                visible: assistant.e.step === 1
                Layout.fillWidth: true
                spacing: Theme.wideSpace
                KelvaneGroup {
                    Label {
                        visible: assistant.e.addresses.length === 0
                        text: qsTranslate("Kelvane", "Keine Netzwerkadresse")
                        color: Theme.colour("secondary", palette)
                    }
                    Repeater {
                        model: assistant.e.addresses
                        delegate: RowLayout {
                            id: address
                            required property var modelData
                            Layout.fillWidth: true
                            Label { text: address.modelData.name; textFormat: Text.PlainText; color: Theme.colour("secondary", palette) }
                            Item { Layout.fillWidth: true }
                            TextEdit {
                                text: address.modelData.ip
                                readOnly: true
                                selectByMouse: true
                                font.family: "monospace"
                                color: palette.windowText
                            }
                        }
                    }
                    Notice {
                        visible: assistant.e.netText !== ""
                        symbol: assistant.e.netSymbol
                        tone: assistant.e.netTone
                        text: assistant.e.netText
                    }
                }
                // Whether phones and apps reach this computer: the status page's address list.
                ColumnLayout {
                    objectName: "erreichbarkeit"
                    spacing: Theme.smallSpace
                    Layout.fillWidth: true
                    Label {
                        text: qsTranslate("Kelvane", "Erreichen Handys und Apps diesen Computer?")
                        font.bold: true
                    }
                    AddressList {
                        status: StatusPageModel
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: !AppModel.serverRunning
                        text: qsTranslate("Kelvane", "Die Prüfung läuft, sobald der Server läuft.")
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                    }
                }
            }
            PasswordGroup { pageModel: assistant.pageModel; withTitle: false; visible: assistant.e.step === 2; Layout.fillWidth: true }
            AppsGroup { pageModel: assistant.pageModel; withTitle: false; visible: assistant.e.step === 3; Layout.fillWidth: true }
            ServiceKeysGroup { pageModel: assistant.pageModel; withTitle: false; visible: assistant.e.step === 4 && !assistant.pageModel.kanzelfunk; Layout.fillWidth: true }
            // The product edition's own step: the account instead of keys.
            ColumnLayout {
                objectName: "kontoSchritt"
                visible: assistant.e.step === 4 && assistant.pageModel.kanzelfunk
                spacing: Theme.mediumSpace
                Layout.fillWidth: true
                RowLayout {
                    spacing: Theme.space
                    Symbol { name: assistant.account.symbol; tone: assistant.account.tone; size: Theme.standardSymbol }
                    Label { text: assistant.account.line; textFormat: Text.PlainText }
                }
                Label {
                    text: qsTranslate("Kelvane", "Übersetzung und Stimmen laufen über das Konto deiner Gemeinde. Eigene API-Schlüssel brauchst du nicht.")
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    text: qsTranslate("Kelvane", "Kundenbereich öffnen …")
                    enabled: assistant.account.signedIn
                    onClicked: assistant.pageModel.customerAreaOpen()
                }
            }
            ColumnLayout {
                visible: assistant.e.step === 5
                Layout.fillWidth: true
                spacing: Theme.roomySpace
                KelvaneGroup {
                    objectName: "zusammenfassung"
                    Repeater {
                        model: assistant.e.points
                        delegate: ColumnLayout {
                            id: row
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Rectangle { visible: row.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
                            RowLayout {
                                Layout.fillWidth: true
                                Symbol {
                                    name: row.modelData.ok ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
                                    tone: row.modelData.ok ? "green" : "orange"
                                    size: Theme.inlineSymbol
                                }
                                Label { text: row.modelData.title }
                                Item { Layout.fillWidth: true }
                                Label {
                                    text: row.modelData.text
                                    textFormat: Text.PlainText
                                    color: Theme.colour("secondary", palette)
                                    horizontalAlignment: Text.AlignRight
                                    wrapMode: Text.Wrap
                                    Layout.maximumWidth: Theme.textMaximumWidth
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    Label {
                        text: assistant.e.helpText
                        color: palette.link
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: assistant.pageModel.open(assistant.e.helpLink)
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
    Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: Theme.wideSpace
        Layout.leftMargin: Theme.sectionSpace
        Layout.rightMargin: Theme.sectionSpace
        Button {
            visible: assistant.e.backShown
            text: qsTranslate("Kelvane", "Zurück")
            onClicked: assistant.pageModel.stepGo(-1)
        }
        Item { Layout.fillWidth: true }
        Button {
            id: primaryButton
            objectName: "primaer"
            text: assistant.e.primary
            highlighted: true
            onClicked: {
                if (assistant.e.step === 5) assistant.pageModel.setupEnd(true)
                else assistant.pageModel.stepGo(1)
            }
        }
    }

}
