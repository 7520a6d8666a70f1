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
    required property PlatformCardModel cardModel
    readonly property var k: cardModel.card
    implicitHeight: column.implicitHeight + 24
    radius: Theme.cardRadius
    color: Theme.text(palette, 0.06)

    Component.onCompleted: cardModel.setActive(true)
    Component.onDestruction: cardModel.setActive(false)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.wideSpace
        spacing: Theme.space

        Segments {
            objectName: "sendeweg"
            enabled: card.k.pathChangeable
            Layout.alignment: Qt.AlignLeft
            entries: [{text: qsTranslate("Kelvane", "Lokal – dieser Computer"), tag: "lokal"},
                        {text: qsTranslate("Kelvane", "Online über das Konto"), tag: "online"}]
            selectedTag: card.k.online ? "online" : "lokal"
            onPicked: function (tag) { card.cardModel.pathSet(tag) }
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
                visible: card.k.showPhase
                spacing: Theme.smallSpace
                Layout.fillWidth: true
                Symbol { name: card.k.phaseSymbol; tone: card.k.phaseTone; size: Theme.inlineSymbol }
                Label {
                    objectName: "zustandText"
                    text: card.k.phaseText
                    textFormat: Text.PlainText
                    color: Theme.colour(card.k.phaseTone, palette)
                    font.weight: card.k.phaseBold ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            // The platform's watchdog.
            Rectangle {
                objectName: "waechter"
                visible: card.k.showWatchdog
                Layout.fillWidth: true
                implicitHeight: guardColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Theme.toneFill("orange", palette, 0.12)
                ColumnLayout {
                    id: guardColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { text: card.k.watchdogText }
                    RowLayout {
                        spacing: Theme.space
                        Button {
                            visible: card.k.endWatchdog
                            text: qsTranslate("Kelvane", "Sendung beenden")
                            icon.source: Theme.symbol("stop.fill", Theme.red)
                            onClicked: card.cardModel.stop()
                        }
                        Button {
                            objectName: "laeuftWeiter"
                            text: qsTranslate("Kelvane", "Läuft weiter")
                            onClicked: card.cardModel.guardDiscard()
                        }
                    }
                }
            }

            // The scheduled broadcast ends soon.
            Rectangle {
                visible: card.k.showEndingSoon
                Layout.fillWidth: true
                implicitHeight: endColumn.implicitHeight + 20
                radius: Theme.bannerRadius
                color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.1)
                ColumnLayout {
                    id: endColumn
                    anchors.fill: parent
                    anchors.margins: Theme.mediumSpace
                    spacing: Theme.smallSpace
                    Notice { symbol: "clock.badge.exclamationmark"; tone: "primary"; text: card.k.endingSoonText }
                    RowLayout {
                        spacing: Theme.space
                        Repeater {
                            model: card.k.extend
                            delegate: Button {
                                required property int modelData
                                text: "+" + modelData + " min"
                                onClicked: card.cardModel.extend(modelData) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }

            // The schedule.
            Notice {
                visible: card.k.active && card.k.planRow !== ""
                symbol: "calendar"
                tone: "secondary"
                klein: true
                text: card.k.planRow
            }
            ColumnLayout {
                visible: card.k.showEvent
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Notice { objectName: "termin"; symbol: "calendar"; tone: "primary"; text: card.k.eventText }
                CheckBox {
                    objectName: "autostart"
                    text: qsTranslate("Kelvane", "Geplante Sendung selbst starten")
                    checked: card.k.autostart
                    font.pixelSize: Theme.smallFont
                    onToggled: {
                        card.cardModel.autostartSet(checked)
                        checked = Qt.binding(function () { return card.k.autostart })
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTranslate("Kelvane", "Die App startet die Online-Sendung zum geplanten Beginn, solange sie läuft und angemeldet ist.")
                }
            }
            Label {
                visible: !card.k.active
                text: qsTranslate("Kelvane", "Stimme je Sprache: Seite Konto (gilt ab dem Start).")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                HoverHandler { id: voiceHover }
                ToolTip.visible: voiceHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Während der Sendung wechselt ihr über „Wer spricht?“.")
            }

            // Languages, notices and seats.
            ColumnLayout {
                visible: card.k.showLanguages
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Label {
                    objectName: "sprachen"
                    text: card.k.languagesRow
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Repeater {
                    model: card.k.hints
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
                visible: card.k.showSeats
                symbol: "speaker.wave.2"
                tone: "secondary"
                klein: true
                text: card.k.seatsText
            }
            Label {
                visible: card.k.showSeats && card.k.textOnlyRow !== ""
                text: card.k.textOnlyRow
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
            }

            // Gate and tempo.
            RowLayout {
                visible: card.k.active
                spacing: Theme.mediumSpace
                Label { text: qsTranslate("Kelvane", "Ton an die Übersetzung"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tor"
                    Layout.maximumWidth: Theme.segmentsMaximumWidth
                    entries: [{text: qsTranslate("Kelvane", "Automatisch"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Immer"), tag: "immer"},
                                {text: qsTranslate("Kelvane", "Pause (Lobpreis)"), tag: "pause"}]
                    selectedTag: card.k.gate
                    onPicked: function (tag) { card.cardModel.gateSet(tag) }
                    HoverHandler { id: torHover }
                    ToolTip.visible: torHover.hovered
                    ToolTip.text: qsTranslate("Kelvane", "Automatisch: nur Sprache wird übersetzt. Immer: auch Stille und Musik (kostet bei Stimmen). Pause: nichts, die Handys zeigen „Lobpreis“.")
                }
            }
            RowLayout {
                visible: card.k.active
                spacing: Theme.mediumSpace
                HoverHandler { id: tempoHover }
                ToolTip.visible: tempoHover.hovered
                ToolTip.text: qsTranslate("Kelvane", "Auto: Tempo der Sprecherkarte, bei Rückstand schneller. Manuell: festes Grundtempo für alle Stimmen.")
                Label { text: qsTranslate("Kelvane", "Sprechtempo"); color: Theme.colour("secondary", palette) }
                Segments {
                    objectName: "tempoModus"
                    entries: [{text: qsTranslate("Kelvane", "Auto"), tag: "auto"},
                                {text: qsTranslate("Kelvane", "Manuell"), tag: "manuell"}]
                    selectedTag: card.k.tempoMode
                    onPicked: function (tag) { card.cardModel.tempoModeSet(tag) }
                }
                Segments {
                    objectName: "tempoGrund"
                    visible: card.k.tempoMode === "manuell"
                    entries: [{text: qsTranslate("Kelvane", "Ruhig"), tag: "ruhig"},
                                {text: qsTranslate("Kelvane", "Normal"), tag: "normal"},
                                {text: qsTranslate("Kelvane", "Zügig"), tag: "zuegig"}]
                    selectedTag: card.k.tempoReason
                    onPicked: function (tag) { card.cardModel.tempoReasonSet(tag) }
                }
                CheckBox {
                    visible: card.k.tempoMode === "manuell"
                    text: qsTranslate("Kelvane", "Bei Rückstand schneller")
                    font.pixelSize: Theme.smallFont
                    checked: card.k.speedUp
                    onToggled: {
                        card.cardModel.speedUpSet(checked)
                        checked = Qt.binding(function () { return card.k.speedUp })
                    }
                }
            }

            SpeakerRow {
                visible: card.k.active
                card: card.cardModel
                Layout.fillWidth: true
            }

            // The latest sentences.
            ColumnLayout {
                visible: card.k.sentences.length > 0
                spacing: Theme.hairSpace
                Layout.fillWidth: true
                Repeater {
                    model: card.k.sentences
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
                visible: card.k.showLink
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
                    onClicked: card.cardModel.linkCopy()
                }
            }

            Notice {
                objectName: "meldung"
                visible: card.k.notice !== ""
                text: card.k.notice
            }
            NotSaved {
                objectName: "plattformNichtGespeichert"
                text: card.k.error
            }

            // Start and stop.
            RowLayout {
                spacing: Theme.mediumSpace
                Button {
                    objectName: "onlineBeenden"
                    visible: card.k.active
                    text: qsTranslate("Kelvane", "Online-Sendung beenden")
                    icon.source: Theme.symbol("stop.fill", Theme.red)
                    onClicked: card.cardModel.stop()
                }
                Button {
                    objectName: "onlineSenden"
                    visible: !card.k.active
                    enabled: card.k.startActive
                    highlighted: true
                    text: qsTranslate("Kelvane", "Online senden")
                    icon.source: Theme.symbol("dot.radiowaves.left.and.right", palette.buttonText.toString())
                    onClicked: card.cardModel.start()
                }
                Label {
                    objectName: "startGrund"
                    visible: !card.k.active && card.k.startReason !== ""
                    text: card.k.startReason
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                }
            }
        }
    }
}
