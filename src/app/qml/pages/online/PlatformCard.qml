import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The online-sending card of the status page (Kanzelfunk edition): how the service reaches the
// phones, and, when it goes through the account, the state of the online sending with its
// schedule, gate, tempo, speakers, latest sentences, listener link and start button. Every text
// from the platform is shown as plain text.
Rectangle {
    id: card
    objectName: "plattformKarte"
    required property PlatformCardModel modell
    readonly property var k: modell.card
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
            enabled: card.k.wegAenderbar
            Layout.alignment: Qt.AlignLeft
            eintraege: [{text: qsTranslate("Kelvane", "Lokal – dieser Computer"), tag: "lokal"},
                        {text: qsTranslate("Kelvane", "Online über das Konto"), tag: "online"}]
            selectedTag: card.k.online ? "online" : "lokal"
            onPicked: function (tag) { card.modell.pathSet(tag) }
        }
        Label {
            visible: !card.k.online
            text: qsTranslate("Kelvane", "Handys im WLAN hören direkt an diesem Computer. Übersetzung und Stimme laufen hier.")
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        ColumnLayout {
            visible: card.k.online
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
                visible: card.k.zustandZeigen
                spacing: Theme.smallSpace
                Layout.fillWidth: true
                Symbol { name: card.k.zustandSymbol; tone: card.k.zustandTone; size: Theme.inlineSymbol }
                Label {
                    objectName: "zustandText"
                    text: card.k.zustandText
                    textFormat: Text.PlainText
                    color: Theme.colour(card.k.zustandTone, palette)
                    font.weight: card.k.zustandFett ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            // The platform's watchdog.
            Rectangle {
                objectName: "waechter"
                visible: card.k.waechterZeigen
                Layout.fillWidth: true
                implicitHeight: guardColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Theme.toneFill("orange", palette, 0.12)
                ColumnLayout {
                    id: guardColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { text: card.k.waechterText }
                    RowLayout {
                        spacing: Theme.space
                        Button {
                            visible: card.k.waechterBeenden
                            text: qsTranslate("Kelvane", "Sendung beenden")
                            icon.source: Theme.symbol("stop.fill", Theme.red)
                            onClicked: card.modell.stoppen()
                        }
                        Button {
                            objectName: "laeuftWeiter"
                            text: qsTranslate("Kelvane", "Läuft weiter")
                            onClicked: card.modell.guardDiscard()
                        }
                    }
                }
            }

            // The scheduled broadcast ends soon.
            Rectangle {
                visible: card.k.endeBaldZeigen
                Layout.fillWidth: true
                implicitHeight: endColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.1)
                ColumnLayout {
                    id: endColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { symbol: "clock.badge.exclamationmark"; tone: "primary"; text: card.k.endeBaldText }
                    RowLayout {
                        spacing: Theme.space
                        Repeater {
                            model: card.k.verlaengern
                            delegate: Button {
                                required property int modelData
                                text: "+" + modelData + " min"
                                onClicked: card.modell.verlaengern(modelData) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }

            // The schedule.
            Notice {
                visible: card.k.aktiv && card.k.planZeile !== ""
                symbol: "calendar"
                tone: "secondary"
                klein: true
                text: card.k.planZeile
            }
            ColumnLayout {
                visible: card.k.terminZeigen
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Notice { objectName: "termin"; symbol: "calendar"; tone: "primary"; text: card.k.terminText }
                CheckBox {
                    objectName: "autostart"
                    text: qsTranslate("Kelvane", "Geplante Sendung selbst starten")
                    checked: card.k.autostart
                    font.pixelSize: Theme.smallFont
                    onToggled: {
                        card.modell.autostartSet(checked)
                        checked = Qt.binding(function () { return card.k.autostart })
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTranslate("Kelvane", "Die App startet die Online-Sendung zum geplanten Beginn, solange sie läuft und angemeldet ist.")
                }
            }
            Label {
                visible: !card.k.aktiv
                text: qsTranslate("Kelvane", "Stimme je Sprache: Seite Konto (gilt ab dem Start).")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                HoverHandler { id: voiceHover }
                ToolTip.visible: voiceHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Während der Sendung wechselt ihr über „Wer spricht?“.")
            }

            // Languages, notices and seats.
            ColumnLayout {
                visible: card.k.sprachenZeigen
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Label {
                    objectName: "sprachen"
                    text: card.k.sprachenZeile
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Repeater {
                    model: card.k.hinweise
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
                visible: card.k.plaetzeZeigen
                symbol: "speaker.wave.2"
                tone: "secondary"
                klein: true
                text: card.k.plaetzeText
            }
            Label {
                visible: card.k.plaetzeZeigen && card.k.nurTextZeile !== ""
                text: card.k.nurTextZeile
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
            }

            // Gate and tempo.
            RowLayout {
                visible: card.k.aktiv
                spacing: Theme.mediumSpace
                Label { text: qsTranslate("Kelvane", "Ton an die Übersetzung"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tor"
                    Layout.maximumWidth: Theme.segmentsMaximumWidth
                    eintraege: [{text: qsTranslate("Kelvane", "Automatisch"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Immer"), tag: "immer"},
                                {text: qsTranslate("Kelvane", "Pause (Lobpreis)"), tag: "pause"}]
                    selectedTag: card.k.tor
                    onPicked: function (tag) { card.modell.torSet(tag) }
                    HoverHandler { id: torHover }
                    ToolTip.visible: torHover.hovered
                    ToolTip.text: qsTranslate("Kelvane", "Automatisch: nur Sprache wird übersetzt. Immer: auch Stille und Musik (kostet bei Stimmen). Pause: nichts, die Handys zeigen „Lobpreis“.")
                }
            }
            RowLayout {
                visible: card.k.aktiv
                spacing: Theme.mediumSpace
                HoverHandler { id: tempoHover }
                ToolTip.visible: tempoHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Auto: Tempo der Sprecherkarte, bei Rückstand schneller. Manuell: festes Grundtempo für alle Stimmen.")
                Label { text: qsTranslate("Kelvane", "Sprechtempo"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tempoModus"
                    eintraege: [{text: qsTranslate("Kelvane", "Auto"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Manuell"), tag: "manuell"}]
                    selectedTag: card.k.tempoModus
                    onPicked: function (tag) { card.modell.tempoModeSet(tag) }
                }
                Segments {
                    objectName: "tempoGrund"
                    visible: card.k.tempoModus === "manuell"
                    eintraege: [{text: qsTranslate("Kelvane", "Ruhig"), tag: "ruhig"},
                                {text: qsTranslate("Kelvane", "Normal"), tag: "normal"},
                                {text: qsTranslate("Kelvane", "Zügig"), tag: "zuegig"}]
                    selectedTag: card.k.tempoGrund
                    onPicked: function (tag) { card.modell.tempoReasonSet(tag) }
                }
                CheckBox {
                    visible: card.k.tempoModus === "manuell"
                    text: qsTranslate("Kelvane", "Bei Rückstand schneller")
                    font.pixelSize: Theme.smallFont
                    checked: card.k.beschleunigen
                    onToggled: {
                        card.modell.speedUpSet(checked)
                        checked = Qt.binding(function () { return card.k.beschleunigen })
                    }
                }
            }

            SpeakerRow {
                visible: card.k.aktiv
                card: card.modell
                Layout.fillWidth: true
            }

            // The latest sentences.
            ColumnLayout {
                visible: card.k.saetze.length > 0
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Repeater {
                    model: card.k.saetze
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
                visible: card.k.linkZeigen
                spacing: Theme.space
                Symbol { name: "qrcode"; tone: "secondary"; size: Theme.inlineSymbol }
                TextEdit {
                    objectName: "zuhoererLink"
                    text: card.k.linkText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    color: palette.windowText
                }
                Button {
                    objectName: "kopieren"
                    text: qsTranslate("Kelvane", "Kopieren")
                    onClicked: card.modell.linkCopy()
                }
            }

            Notice {
                objectName: "meldung"
                visible: card.k.meldung !== ""
                text: card.k.meldung
            }
            NotSaved {
                objectName: "plattformNichtGespeichert"
                text: card.k.fehler
            }

            // Start and stop.
            RowLayout {
                spacing: Theme.mediumSpace
                Button {
                    objectName: "onlineBeenden"
                    visible: card.k.aktiv
                    text: qsTranslate("Kelvane", "Online-Sendung beenden")
                    icon.source: Theme.symbol("stop.fill", Theme.red)
                    onClicked: card.modell.stoppen()
                }
                Button {
                    objectName: "onlineSenden"
                    visible: !card.k.aktiv
                    enabled: card.k.startAktiv
                    highlighted: true
                    text: qsTranslate("Kelvane", "Online senden")
                    icon.source: Theme.symbol("dot.radiowaves.left.and.right", palette.buttonText.toString())
                    onClicked: card.modell.starten()
                }
                Label {
                    objectName: "startGrund"
                    visible: !card.k.aktiv && card.k.startGrund !== ""
                    text: card.k.startGrund
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                }
            }
        }
    }
}
