import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The status page: server and addresses, the input, system hints, the languages live, the
// QR shortcut with the figures, keys, online access and the network settings. While it is
// on screen the address monitor loops, the lanes are metered and the voice checks refresh.
Item {
    id: page
    objectName: "statusPage"
    readonly property StatusPageModel status: StatusPageModel
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var server: status.server
    readonly property var input: status.input
    readonly property var keys: status.keys
    readonly property var online: status.online
    readonly property var network: status.network
    property bool networkExpanded: false

    Component.onCompleted: status.setActive(true)
    Component.onDestruction: status.setActive(false)

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scroll.availableWidth - 48
            x: 24
            y: 24
            spacing: Theme.sectionSpace

            // Header: the product's name, or the church's logo when there is one.
            RowLayout {
                visible: page.status.kanzelfunk
                spacing: Theme.wideSpace
                Accessible.name: page.status.productName
                KFLogo { size: 44 }
                Label {
                    text: "Kanzelfunk"
                    font.bold: true
                    font.pixelSize: Theme.brandFont
                    Accessible.ignored: true
                }
            }
            // The online-sending card, in the Kanzelfunk edition, once the engine can send online.
            Loader {
                active: page.status.kanzelfunk
                visible: active && AppModel.online.present
                Layout.fillWidth: true
                sourceComponent: PlatformCard { cardModel: AppModel.online }
            }
            Image {
                visible: !page.status.kanzelfunk && page.status.logoURL !== ""
                source: visible ? page.status.logoURL : ""
                fillMode: Image.PreserveAspectFit
                sourceSize.height: Theme.logoHeight * Theme.symbolScale
                Layout.preferredHeight: Theme.logoHeight
                Layout.maximumWidth: Theme.logoMaximumWidth
                Accessible.name: page.status.productName
            }

            // The server card.
            Card {
                Layout.fillWidth: true
                RowLayout {
                    spacing: Theme.wideSpace
                    Layout.fillWidth: true
                    Point { tone: page.server.dot; size: Theme.serverDot }
                    ColumnLayout {
                        spacing: Theme.hairSpace
                        Layout.fillWidth: true
                        TextEdit {
                            objectName: "serverTitel"
                            text: page.server.title
                            readOnly: true
                            selectByMouse: true
                            font.pixelSize: Theme.serverTitleFont
                            font.weight: Font.DemiBold
                            color: palette.windowText
                            wrapMode: TextEdit.Wrap
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: page.server.secondLine !== ""
                            text: page.server.secondLine
                            color: Theme.colour("secondary", palette)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                RowLayout {
                    spacing: Theme.wideSpace
                    Button {
                        text: page.server.copyLabel
                        icon.source: Theme.symbol("doc.on.doc", palette.buttonText.toString())
                        onClicked: page.status.copyAddress()
                    }
                    Button {
                        text: page.server.startStopLabel
                        icon.source: Theme.symbol(page.server.running ? "stop.fill" : "play.fill",
                                                  page.server.running ? Theme.red : Theme.green)
                        enabled: page.server.startStopEnabled
                        onClicked: page.status.startStopServer()
                    }
                    Item { Layout.fillWidth: true }
                }
                Label {
                    visible: page.server.lastError !== ""
                    text: page.server.lastError
                    color: Theme.red
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                AddressList { status: page.status; Layout.fillWidth: true }
            }

            Button {
                Layout.fillWidth: true
                text: qsTranslate("Kelvane", "Admin öffnen")
                icon.source: Theme.symbol("safari", palette.buttonText.toString())
                font.pixelSize: Theme.actionFont
                font.weight: Font.DemiBold
                topPadding: Theme.mediumSpace
                bottomPadding: Theme.mediumSpace
                highlighted: true
                enabled: page.server.adminEnabled
                onClicked: page.status.openAdmin()
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("Kelvane", "Öffnet die Admin-Seite im Browser")
            }

            // The input strip.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: inputCard.implicitHeight + 20
                radius: Theme.cardRadius
                color: Theme.cardBackground(palette)
                RowLayout {
                    id: inputCard
                    anchors.fill: parent
                    anchors.leftMargin: Theme.largeSpace
                    anchors.rightMargin: Theme.largeSpace
                    anchors.topMargin: Theme.mediumSpace
                    anchors.bottomMargin: Theme.mediumSpace
                    spacing: Theme.roomySpace
                    ColumnLayout {
                        spacing: Theme.hairSpace
                        Layout.preferredWidth: Theme.inputNameWidth
                        Label { text: qsTranslate("Kelvane", "Eingang"); font.bold: true }
                        Label {
                            text: page.input.name
                            color: Theme.colour("secondary", palette)
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Level {
                        Layout.fillWidth: true
                        reader: function () { return page.status.inputMeter() }
                    }
                    RowLayout {
                        spacing: Theme.tightSpace
                        Layout.preferredWidth: Theme.inputSignalWidth
                        Symbol {
                            name: page.input.silent ? "exclamationmark.triangle.fill" : "checkmark.circle"
                            tone: page.input.silent ? "orange" : "secondary"
                            size: Theme.inlineSymbol
                        }
                        Label {
                            text: page.input.signal
                            color: Theme.colour(page.input.silent ? "orange" : "secondary", palette)
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            SystemHints { status: page.status; Layout.fillWidth: true }
            LanguagesToday { dayLanguages: DayLanguagesModel; Layout.fillWidth: true }
            LanguagesLive { status: page.status; Layout.fillWidth: true }

            // The QR shortcut and the figures.
            RowLayout {
                spacing: Theme.sectionSpace
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: Theme.smallSpace
                    Layout.alignment: Qt.AlignTop
                    Rectangle {
                        implicitWidth: Theme.qrFrame
                        implicitHeight: Theme.qrFrame
                        radius: Theme.qrRadius
                        color: Theme.qrLight
                        QRCode {
                            objectName: "statusQR"
                            anchors.fill: parent
                            anchors.margins: (Theme.qrFrame - Theme.qrCode) / 2
                            text: page.status.qrText
                            colour: Theme.qrDark
                        }
                        TapHandler { onTapped: Navigation.openQR() }
                        HoverHandler { id: qrHover }
                        ToolTip.visible: qrHover.hovered
                        ToolTip.text: qsTranslate("Kelvane", "Groß zeigen und Aushang drucken")
                        Accessible.name: qsTranslate("Kelvane", "QR-Code der Besucher-Adresse, groß zeigen")
                    }
                    Label {
                        text: "<a href='qr'>" + qsTranslate("Kelvane", "Groß & drucken ›") + "</a>"
                        Layout.alignment: Qt.AlignHCenter
                        onLinkActivated: Navigation.openQR()
                    }
                }
                Figures {
                    status: page.status
                    serverRunning: AppModel.serverRunning
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }
            }

            // The keys hint, only where the operator stores the keys himself.
            RowLayout {
                visible: !page.status.kanzelfunk
                spacing: Theme.space
                Layout.fillWidth: true
                Label { text: qsTranslate("Kelvane", "API-Schlüssel") }
                Label {
                    text: page.keys.state
                    color: Theme.colour(page.keys.tone, palette)
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: "<a href='v'>" + qsTranslate("Kelvane", "Einstellungen › Verbindungen ›") + "</a>"
                    onLinkActivated: Navigation.page = "verbindungen"
                }
            }

            // Online access.
            ColumnLayout {
                spacing: Theme.smallSpace
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: Theme.hairSpace
                        Layout.fillWidth: true
                        Label { text: qsTranslate("Kelvane", "Online-Zugang"); font.bold: true }
                        Label {
                            text: page.online.explanation
                            font.pixelSize: Theme.smallFont
                            color: Theme.colour("secondary", palette)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Switch {
                        checked: page.online.on
                        onToggled: {
                            page.status.setOnlineAccess(checked)
                            // The position follows the next status, not the click.
                            checked = Qt.binding(function () { return page.online.on })
                        }
                    }
                }
                NotSaved {
                    objectName: "onlineNichtGespeichert"
                    text: page.online.error
                }
                RowLayout {
                    visible: page.online.on
                    spacing: Theme.smallSpace
                    Point { tone: page.online.dot; size: Theme.onlineDot }
                    // The tunnel's error text as the engine reports it.
                    Label {
                        text: page.online.text
                        textFormat: Text.PlainText
                        color: Theme.colour("secondary", palette)
                    }
                }
            }

            // Network and certificate.
            ColumnLayout {
                spacing: Theme.space
                Layout.fillWidth: true
                Label {
                    text: (page.networkExpanded ? "▾ " : "▸ ") + qsTranslate("Kelvane", "Netzwerk und Zertifikat")
                    TapHandler { onTapped: page.networkExpanded = !page.networkExpanded }
                }
                GridLayout {
                    visible: page.networkExpanded
                    columns: 2
                    columnSpacing: Theme.largeSpace
                    rowSpacing: Theme.wideSpace
                    Layout.topMargin: Theme.space
                    Label { text: qsTranslate("Kelvane", "Port"); color: Theme.colour("secondary", palette) }
                    TextField {
                        text: page.network.portText
                        placeholderText: "8080"
                        enabled: page.network.portEnabled
                        validator: IntValidator { bottom: 1; top: 65535 }
                        Layout.preferredWidth: Theme.portFieldWidth
                        onTextEdited: page.status.setPortText(text)
                    }
                    Label { text: qsTranslate("Kelvane", "Adresse für QR-Code"); color: Theme.colour("secondary", palette) }
                    TextField {
                        text: page.network.publicAddress
                        placeholderText: qsTranslate("Kelvane", "leer = automatisch, z. B. ") + "gemeinde.example.org"
                        Layout.fillWidth: true
                        onTextEdited: page.status.setPublicAddress(text)
                    }
                    Label { text: qsTranslate("Kelvane", "HTTPS / Zertifikat"); color: Theme.colour("secondary", palette) }
                    Label {
                        text: qsTranslate("Kelvane", "Kommt in Phase 3. Heute läuft der Server ohne Verschlüsselung im lokalen Netz.")
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Item { width: 1; height: 1 }
                    RowLayout {
                        Button {
                            text: qsTranslate("Kelvane", "Speichern")
                            onClicked: page.status.saveNetwork()
                        }
                        Label {
                            visible: page.network.nextStartNote
                            text: qsTranslate("Kelvane", "Ein neuer Port gilt ab dem nächsten Serverstart.")
                            color: Theme.colour("secondary", palette)
                        }
                    }
                }
            }
            Item { implicitHeight: 24 }
        }
    }
}
