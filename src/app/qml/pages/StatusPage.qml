import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "parts"
import "parts/Farben.js" as F

// The status page: server and addresses, the input, system hints, the languages live, the
// QR shortcut with the figures, keys, online access and the network settings. While it is
// on screen the address monitor loops, the lanes are metered and the voice checks refresh.
Item {
    id: page
    objectName: "statusPage"
    readonly property var status: appModel.statusPage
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
            spacing: 20

            // Header: the product's name, or the church's logo when there is one.
            Label {
                visible: page.status.kanzelfunk
                text: "Kanzelfunk"
                font.bold: true
                font.pixelSize: 22
                Accessible.name: page.status.productName
            }
            Image {
                visible: !page.status.kanzelfunk && page.status.logoURL !== ""
                source: visible ? page.status.logoURL : ""
                fillMode: Image.PreserveAspectFit
                sourceSize.height: 104
                Layout.preferredHeight: 52
                Layout.maximumWidth: 300
                Accessible.name: page.status.productName
            }

            // The server card.
            Karte {
                Layout.fillWidth: true
                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Punkt { ton: page.status.server.dot; groesse: 18 }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        TextEdit {
                            objectName: "serverTitel"
                            text: page.status.server.title
                            readOnly: true
                            selectByMouse: true
                            font.pixelSize: 19
                            font.weight: Font.DemiBold
                            color: palette.windowText
                            wrapMode: TextEdit.Wrap
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: page.status.server.secondLine !== ""
                            text: page.status.server.secondLine
                            color: F.farbe("secondary", palette)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                RowLayout {
                    spacing: 12
                    Button {
                        text: page.status.server.copyLabel
                        icon.source: shell.symbol("doc.on.doc", palette.buttonText.toString())
                        onClicked: page.status.copyAddress()
                    }
                    Button {
                        text: page.status.server.startStopLabel
                        icon.source: shell.symbol(page.status.server.running ? "stop.fill" : "play.fill",
                                                  page.status.server.running ? "#d32f2f" : "#2e9d4f")
                        enabled: page.status.server.startStopEnabled
                        onClicked: page.status.startStopServer()
                    }
                    Item { Layout.fillWidth: true }
                }
                Label {
                    visible: page.status.server.lastError !== ""
                    text: page.status.server.lastError
                    color: "#d32f2f"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                AdressListe { Layout.fillWidth: true }
            }

            Button {
                Layout.fillWidth: true
                text: qsTranslate("Kelvane", "Admin öffnen")
                icon.source: shell.symbol("safari", palette.buttonText.toString())
                font.pixelSize: 17
                font.weight: Font.DemiBold
                topPadding: 10
                bottomPadding: 10
                highlighted: true
                enabled: page.status.server.adminEnabled
                onClicked: page.status.openAdmin()
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("Kelvane", "Öffnet die Admin-Seite im Browser")
            }

            // The input strip.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: eingang.implicitHeight + 20
                radius: 12
                color: F.karte(palette)
                RowLayout {
                    id: eingang
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 14
                    ColumnLayout {
                        spacing: 2
                        Layout.preferredWidth: 190
                        Label { text: qsTranslate("Kelvane", "Eingang"); font.bold: true }
                        Label {
                            text: page.status.input.name
                            color: F.farbe("secondary", palette)
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Pegel {
                        Layout.fillWidth: true
                        lesen: function () { return page.status.inputMeter() }
                    }
                    RowLayout {
                        spacing: 4
                        Layout.preferredWidth: 210
                        Symbol {
                            name: page.status.input.silent ? "exclamationmark.triangle.fill" : "checkmark.circle"
                            ton: page.status.input.silent ? "orange" : "secondary"
                            groesse: 14
                        }
                        Label {
                            text: page.status.input.signal
                            color: F.farbe(page.status.input.silent ? "orange" : "secondary", palette)
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            SystemHinweise { Layout.fillWidth: true }
            SprachenLive { Layout.fillWidth: true }

            // The QR shortcut and the figures.
            RowLayout {
                spacing: 20
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 6
                    Layout.alignment: Qt.AlignTop
                    Rectangle {
                        implicitWidth: 120
                        implicitHeight: 120
                        radius: 6
                        color: "white"
                        QRBild {
                            anchors.fill: parent
                            anchors.margins: 6
                            text: page.status.qrText
                        }
                        TapHandler { onTapped: nav.page = "qr" }
                        HoverHandler { id: qrHover }
                        ToolTip.visible: qrHover.hovered
                        ToolTip.text: qsTranslate("Kelvane", "Groß zeigen und Aushang drucken")
                        Accessible.name: qsTranslate("Kelvane", "QR-Code der Besucher-Adresse, groß zeigen")
                    }
                    Label {
                        text: "<a href='qr'>" + qsTranslate("Kelvane", "Groß & drucken ›") + "</a>"
                        Layout.alignment: Qt.AlignHCenter
                        onLinkActivated: nav.page = "qr"
                    }
                }
                Kennzahlen {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }
            }

            // The keys hint, only where the operator stores the keys himself.
            RowLayout {
                visible: !page.status.kanzelfunk
                spacing: 8
                Layout.fillWidth: true
                Label { text: qsTranslate("Kelvane", "API-Schlüssel") }
                Label {
                    text: page.status.keys.state
                    color: F.farbe(page.status.keys.ton, palette)
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: "<a href='v'>" + qsTranslate("Kelvane", "Einstellungen › Verbindungen ›") + "</a>"
                    onLinkActivated: nav.page = "verbindungen"
                }
            }

            // Online access.
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: qsTranslate("Kelvane", "Online-Zugang"); font.bold: true }
                        Label {
                            text: page.status.online.explanation
                            font.pixelSize: 11
                            color: F.farbe("secondary", palette)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Switch {
                        checked: page.status.online.on
                        onToggled: {
                            page.status.setOnlineAccess(checked)
                            // The position follows the next status, not the click.
                            checked = Qt.binding(function () { return page.status.online.on })
                        }
                    }
                }
                RowLayout {
                    visible: page.status.online.on
                    spacing: 6
                    Punkt { ton: page.status.online.dot; groesse: 8 }
                    Label {
                        text: page.status.online.text
                        color: F.farbe("secondary", palette)
                    }
                }
            }

            // Network and certificate.
            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Label {
                    text: (page.networkExpanded ? "▾ " : "▸ ") + qsTranslate("Kelvane", "Netzwerk und Zertifikat")
                    TapHandler { onTapped: page.networkExpanded = !page.networkExpanded }
                }
                GridLayout {
                    visible: page.networkExpanded
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 12
                    Layout.topMargin: 8
                    Label { text: qsTranslate("Kelvane", "Port"); color: F.farbe("secondary", palette) }
                    TextField {
                        text: page.status.network.portText
                        placeholderText: "8080"
                        enabled: page.status.network.portEnabled
                        validator: IntValidator { bottom: 1; top: 65535 }
                        Layout.preferredWidth: 100
                        onTextEdited: page.status.setPortText(text)
                    }
                    Label { text: qsTranslate("Kelvane", "Adresse für QR-Code"); color: F.farbe("secondary", palette) }
                    TextField {
                        text: page.status.network.publicAddress
                        placeholderText: qsTranslate("Kelvane", "leer = automatisch, z. B. ") + "gemeinde.example.org"
                        Layout.fillWidth: true
                        onTextEdited: page.status.setPublicAddress(text)
                    }
                    Label { text: qsTranslate("Kelvane", "HTTPS / Zertifikat"); color: F.farbe("secondary", palette) }
                    Label {
                        text: qsTranslate("Kelvane", "Kommt in Phase 3. Heute läuft der Server ohne Verschlüsselung im lokalen Netz.")
                        color: F.farbe("secondary", palette)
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
                            visible: page.status.network.nextStartNote
                            text: qsTranslate("Kelvane", "Ein neuer Port gilt ab dem nächsten Serverstart.")
                            color: F.farbe("secondary", palette)
                        }
                    }
                }
            }
            Item { implicitHeight: 24 }
        }
    }
}
