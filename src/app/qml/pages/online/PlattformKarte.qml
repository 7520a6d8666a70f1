import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The online-sending card of the status page (Kanzelfunk edition): how the service reaches the
// phones, and, when it goes through the account, the state of the online sending with its
// schedule, gate, tempo, speakers, latest sentences, listener link and start button. Every text
// from the platform is shown as plain text.
Rectangle {
    id: karte
    objectName: "plattformKarte"
    required property PlattformKarteModell modell
    readonly property var k: modell.karte
    implicitHeight: column.implicitHeight + 24
    radius: Theme.cardRadius
    color: Theme.text(palette, 0.06)

    Component.onCompleted: modell.setActive(true)
    Component.onDestruction: modell.setActive(false)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.wideSpace
        spacing: Theme.space

        Segments {
            objectName: "sendeweg"
            enabled: karte.k.wegAenderbar
            Layout.alignment: Qt.AlignLeft
            eintraege: [{text: qsTranslate("Kelvane", "Lokal – dieser Computer"), tag: "lokal"},
                        {text: qsTranslate("Kelvane", "Online über das Konto"), tag: "online"}]
            wert: karte.k.online ? "online" : "lokal"
            onGewaehlt: function (tag) { karte.modell.pathSet(tag) }
        }
        Label {
            visible: !karte.k.online
            text: qsTranslate("Kelvane", "Handys im WLAN hören direkt an diesem Computer. Übersetzung und Stimme laufen hier.")
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        ColumnLayout {
            visible: karte.k.online
            spacing: Theme.space
            Layout.fillWidth: true

            Label {
                text: qsTranslate("Kelvane", "Der Computer schickt nur den Ton, alles Weitere läuft über das Konto.")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                HoverHandler { id: onlyAudioHover }
                ToolTip.visible: onlyAudioHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Mitschrift, Übersetzung, Stimmen und Zuhörer (auch von zu Hause) laufen über das Konto – abgerechnet wie im Browser. Fällt das Netz länger aus, läuft es lokal weiter.")
            }

            // The state line.
            RowLayout {
                objectName: "zustandZeile"
                visible: karte.k.zustandZeigen
                spacing: Theme.smallSpace
                Layout.fillWidth: true
                Symbol { name: karte.k.zustandSymbol; tone: karte.k.zustandTone; groesse: Theme.inlineSymbol }
                Label {
                    objectName: "zustandText"
                    text: karte.k.zustandText
                    textFormat: Text.PlainText
                    color: Theme.colour(karte.k.zustandTone, palette)
                    font.weight: karte.k.zustandFett ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            // The platform's watchdog.
            Rectangle {
                objectName: "waechter"
                visible: karte.k.waechterZeigen
                Layout.fillWidth: true
                implicitHeight: guardColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Theme.toneFill("orange", palette, 0.12)
                ColumnLayout {
                    id: guardColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { text: karte.k.waechterText }
                    RowLayout {
                        spacing: Theme.space
                        Button {
                            visible: karte.k.waechterBeenden
                            text: qsTranslate("Kelvane", "Sendung beenden")
                            icon.source: Theme.symbol("stop.fill", Theme.red)
                            onClicked: karte.modell.stoppen()
                        }
                        Button {
                            objectName: "laeuftWeiter"
                            text: qsTranslate("Kelvane", "Läuft weiter")
                            onClicked: karte.modell.guardDiscard()
                        }
                    }
                }
            }

            // The scheduled broadcast ends soon.
            Rectangle {
                visible: karte.k.endeBaldZeigen
                Layout.fillWidth: true
                implicitHeight: endColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.1)
                ColumnLayout {
                    id: endColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { symbol: "clock.badge.exclamationmark"; tone: "primary"; text: karte.k.endeBaldText }
                    RowLayout {
                        spacing: Theme.space
                        Repeater {
                            model: karte.k.verlaengern
                            delegate: Button {
                                required property int modelData
                                text: "+" + modelData + " min"
                                onClicked: karte.modell.verlaengern(modelData) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }

            // The schedule.
            Notice {
                visible: karte.k.aktiv && karte.k.planZeile !== ""
                symbol: "calendar"
                tone: "secondary"
                klein: true
                text: karte.k.planZeile
            }
            ColumnLayout {
                visible: karte.k.terminZeigen
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Notice { objectName: "termin"; symbol: "calendar"; tone: "primary"; text: karte.k.terminText }
                CheckBox {
                    objectName: "autostart"
                    text: qsTranslate("Kelvane", "Geplante Sendung selbst starten")
                    checked: karte.k.autostart
                    font.pixelSize: Theme.smallFont
                    onToggled: {
                        karte.modell.autostartSet(checked)
                        checked = Qt.binding(function () { return karte.k.autostart })
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTranslate("Kelvane", "Die App startet die Online-Sendung zum geplanten Beginn, solange sie läuft und angemeldet ist.")
                }
            }
            Label {
                visible: !karte.k.aktiv
                text: qsTranslate("Kelvane", "Stimme je Sprache: Seite Konto (gilt ab dem Start).")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                HoverHandler { id: voiceHover }
                ToolTip.visible: voiceHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Während der Sendung wechselt ihr über „Wer spricht?“.")
            }

            // Languages, notices and seats.
            ColumnLayout {
                visible: karte.k.sprachenZeigen
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Label {
                    objectName: "sprachen"
                    text: karte.k.sprachenZeile
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Repeater {
                    model: karte.k.hinweise
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.orange
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            Notice {
                visible: karte.k.plaetzeZeigen
                symbol: "speaker.wave.2"
                tone: "secondary"
                klein: true
                text: karte.k.plaetzeText
            }
            Label {
                visible: karte.k.plaetzeZeigen && karte.k.nurTextZeile !== ""
                text: karte.k.nurTextZeile
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
            }

            // Gate and tempo.
            RowLayout {
                visible: karte.k.aktiv
                spacing: Theme.mediumSpace
                Label { text: qsTranslate("Kelvane", "Ton an die Übersetzung"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tor"
                    Layout.maximumWidth: Theme.segmentsMaximumWidth
                    eintraege: [{text: qsTranslate("Kelvane", "Automatisch"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Immer"), tag: "immer"},
                                {text: qsTranslate("Kelvane", "Pause (Lobpreis)"), tag: "pause"}]
                    wert: karte.k.tor
                    onGewaehlt: function (tag) { karte.modell.torSet(tag) }
                    HoverHandler { id: torHover }
                    ToolTip.visible: torHover.hovered
                    ToolTip.text: qsTranslate("Kelvane", "Automatisch: nur Sprache wird übersetzt. Immer: auch Stille und Musik (kostet bei Stimmen). Pause: nichts, die Handys zeigen „Lobpreis“.")
                }
            }
            RowLayout {
                visible: karte.k.aktiv
                spacing: Theme.mediumSpace
                HoverHandler { id: tempoHover }
                ToolTip.visible: tempoHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Auto: Tempo der Sprecherkarte, bei Rückstand schneller. Manuell: festes Grundtempo für alle Stimmen.")
                Label { text: qsTranslate("Kelvane", "Sprechtempo"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tempoModus"
                    eintraege: [{text: qsTranslate("Kelvane", "Auto"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Manuell"), tag: "manuell"}]
                    wert: karte.k.tempoModus
                    onGewaehlt: function (tag) { karte.modell.tempoModeSet(tag) }
                }
                Segments {
                    objectName: "tempoGrund"
                    visible: karte.k.tempoModus === "manuell"
                    eintraege: [{text: qsTranslate("Kelvane", "Ruhig"), tag: "ruhig"},
                                {text: qsTranslate("Kelvane", "Normal"), tag: "normal"},
                                {text: qsTranslate("Kelvane", "Zügig"), tag: "zuegig"}]
                    wert: karte.k.tempoGrund
                    onGewaehlt: function (tag) { karte.modell.tempoReasonSet(tag) }
                }
                CheckBox {
                    visible: karte.k.tempoModus === "manuell"
                    text: qsTranslate("Kelvane", "Bei Rückstand schneller")
                    font.pixelSize: Theme.smallFont
                    checked: karte.k.beschleunigen
                    onToggled: {
                        karte.modell.speedUpSet(checked)
                        checked = Qt.binding(function () { return karte.k.beschleunigen })
                    }
                }
            }

            SpeakerRow {
                visible: karte.k.aktiv
                karte: karte.modell
                Layout.fillWidth: true
            }

            // The latest sentences.
            ColumnLayout {
                visible: karte.k.saetze.length > 0
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Repeater {
                    model: karte.k.saetze
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }

            // The listener link.
            RowLayout {
                visible: karte.k.linkZeigen
                spacing: Theme.space
                Symbol { name: "qrcode"; tone: "secondary"; groesse: Theme.inlineSymbol }
                TextEdit {
                    objectName: "zuhoererLink"
                    text: karte.k.linkText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    color: palette.windowText
                }
                Button {
                    objectName: "kopieren"
                    text: qsTranslate("Kelvane", "Kopieren")
                    onClicked: karte.modell.linkCopy()
                }
            }

            Notice {
                objectName: "meldung"
                visible: karte.k.meldung !== ""
                text: karte.k.meldung
            }
            NotSaved {
                objectName: "plattformNichtGespeichert"
                text: karte.k.fehler
            }

            // Start and stop.
            RowLayout {
                spacing: Theme.mediumSpace
                Button {
                    objectName: "onlineBeenden"
                    visible: karte.k.aktiv
                    text: qsTranslate("Kelvane", "Online-Sendung beenden")
                    icon.source: Theme.symbol("stop.fill", Theme.red)
                    onClicked: karte.modell.stoppen()
                }
                Button {
                    objectName: "onlineSenden"
                    visible: !karte.k.aktiv
                    enabled: karte.k.startAktiv
                    highlighted: true
                    text: qsTranslate("Kelvane", "Online senden")
                    icon.source: Theme.symbol("dot.radiowaves.left.and.right", palette.buttonText.toString())
                    onClicked: karte.modell.starten()
                }
                Label {
                    objectName: "startGrund"
                    visible: !karte.k.aktiv && karte.k.startGrund !== ""
                    text: karte.k.startGrund
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                }
            }
        }
    }
}
