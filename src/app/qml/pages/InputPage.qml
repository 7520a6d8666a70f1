import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "Eingang": where the sermon audio comes from (nothing of it takes effect before
// "Übernehmen"), the sermon language, the level with its signal check, and listening in.
Item {
    id: page
    objectName: "inputPage"
    readonly property InputPageModel input: InputPageModel
    readonly property var quelle: input.quelle
    readonly property var predigt: input.predigt
    readonly property var pegel: input.pegel
    readonly property var listen: input.reinhoeren
    readonly property var modell: input.sprachmodell

    Component.onCompleted: input.shown(true)
    Component.onDestruction: input.shown(false)
    Keys.onReturnPressed: input.adopt()
    focus: true

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: Math.min(parent.width - 40, Theme.pageMaximumWidth + 100)
            x: 20
            spacing: Theme.largeSpace
            Item { Layout.preferredHeight: 4 }
            PageCard {
                info: Navigation.pageInfo("input")
                Layout.fillWidth: true
            }

            Label { text: qsTranslate("Kelvane", "Quelle"); font.bold: true }
            Card {
                objectName: "quelleKarte"
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Art")
                    Repeater {
                        model: page.quelle.arten
                        Button {
                            id: kindButton
                            required property var modelData
                            required property int index
                            objectName: "art-" + kindButton.modelData.tag
                            text: kindButton.modelData.text
                            checkable: true
                            checked: page.quelle.artIndex === kindButton.index // qmllint disable unqualified
                            onClicked: page.input.setArt(kindButton.modelData.tag) // qmllint disable unqualified
                        }
                    }
                }
                FormRow {
                    visible: page.quelle.art === "device"
                    heading: qsTranslate("Kelvane", "Gerät")
                    ClearChoice {
                        objectName: "geraetAuswahl"
                        model: page.quelle.geraete
                        currentIndex: page.quelle.geraetIndex
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setDevice(page.quelle.geraete[index].tag)
                    }
                }
                FormRow {
                    visible: page.quelle.art === "ndi"
                    heading: qsTranslate("Kelvane", "Quelle")
                    ClearChoice {
                        objectName: "ndiAuswahl"
                        model: page.quelle.ndiQuellen
                        currentIndex: page.quelle.ndiIndex
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.chooseNdiSource(page.quelle.ndiQuellen[index].tag)
                    }
                }
                FormRow {
                    visible: page.quelle.art === "device" || page.quelle.art === "ndi"
                    heading: qsTranslate("Kelvane", "Kanal")
                    ClearChoice {
                        objectName: "kanalAuswahl"
                        model: page.quelle.kanaele
                        currentIndex: page.quelle.kanalIndex
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setChannel(index)
                    }
                }
                FormRow {
                    visible: page.quelle.art === "device"
                    Button {
                        text: qsTranslate("Kelvane", "Geräte neu laden")
                        onClicked: page.input.devicesNewLaden()
                    }
                }
                FormRow {
                    visible: page.quelle.art === "ndi"
                    Button {
                        objectName: "ndiSuchen"
                        text: qsTranslate("Kelvane", "Neu suchen")
                        enabled: !page.quelle.ndiSucht
                        onClicked: page.input.ndiSearch()
                    }
                    BusyIndicator {
                        visible: page.quelle.ndiSucht
                        running: visible
                        Layout.preferredWidth: Theme.busyIndicator
                        Layout.preferredHeight: Theme.busyIndicator
                    }
                    Label {
                        text: page.quelle.ndiHinweis
                        color: Theme.colour("secondary", palette)
                    }
                }
                FormRow {
                    visible: page.quelle.art === "replay"
                    heading: qsTranslate("Kelvane", "Datei")
                    subheading: qsTranslate("Kelvane", "Wird in Echtzeit abgespielt, als käme sie vom Mikrofon (nur zum Testen).")
                    Label {
                        text: page.quelle.datei
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: page.quelle.dateiGewaehlt ? palette.windowText : Theme.colour("secondary", palette)
                        Layout.fillWidth: true
                        ToolTip.visible: fileMouse.containsMouse && page.quelle.dateiPfad !== ""
                        ToolTip.text: page.quelle.dateiPfad
                        MouseArea { id: fileMouse; anchors.fill: parent; hoverEnabled: true }
                    }
                    Button {
                        text: qsTranslate("Kelvane", "Datei wählen …")
                        onClicked: page.input.fileChoose()
                    }
                }
                NotSaved {
                    objectName: "eingangNichtGespeichert"
                    text: page.quelle.uebernahme === "fehler" ? page.quelle.uebernahmeText : ""
                }
                RowLayout {
                    Layout.fillWidth: true
                    Notice {
                        visible: page.quelle.uebernahme === "gespeichert"
                        symbol: "checkmark.circle.fill"
                        tone: "green"
                        text: page.quelle.uebernahmeText
                        Layout.fillWidth: false
                    }
                    Label {
                        visible: page.quelle.uebernahme === "neustart"
                        text: page.quelle.uebernahmeText
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "uebernehmen"
                        text: qsTranslate("Kelvane", "Übernehmen")
                        highlighted: true
                        onClicked: page.input.adopt()
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Predigtsprache")
                    ClearChoice {
                        objectName: "predigtAuswahl"
                        model: page.predigt.optionen
                        currentIndex: page.predigt.index
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setPredigtsprache(page.predigt.optionen[index].tag)
                    }
                }
                NotSaved {
                    objectName: "predigtNichtGespeichert"
                    text: page.predigt.fehler
                }
                Notice {
                    objectName: "predigtHinweis"
                    visible: page.predigt.hinweis !== ""
                    text: page.predigt.hinweis
                }
                // Title and list one under the other: with a Whisper model the list is long, and a
                // wrapped text beside a title in a row is laid out at one line's height, so it ran
                // over what follows.
                ColumnLayout {
                    objectName: "hoertZeile"
                    visible: page.predigt.hoert !== ""
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: qsTranslate("Kelvane", "Dieser Computer hört") }
                    Label {
                        objectName: "hoertListe"
                        text: page.predigt.hoert
                        textFormat: Text.PlainText
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            Label {
                text: qsTranslate("Kelvane", "Was der Prediger spricht. Übersetzt wird in alle angebotenen Sprachen außer dieser. Eine laufende Erkennung startet beim Wechsel neu. Welche Sprachen dieser Computer hört, hängt vom Sprachmodell unten ab.")
                color: Theme.colour("secondary", palette)
                font.pixelSize: Theme.smallFont
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Label { text: qsTranslate("Kelvane", "Sprachmodell"); font.bold: true }
            Card {
                objectName: "sprachmodellKarte"
                Layout.fillWidth: true
                ModelDownload {
                    zeile: page.modell
                    heading: qsTranslate("Kelvane", "Whisper-Modell")
                    subheading: qsTranslate("Kelvane", "vom Hugging-Face-Hub")
                    onPicked: tag => page.input.setSprachmodellChoice(tag)
                    onFetchRequested: page.input.sprachmodellLaden()
                    onCancelRequested: page.input.sprachmodellCancel()
                }
            }
            Label {
                text: qsTranslate("Kelvane", "Erkennt die Predigt auf diesem Computer. Geladen wird erst auf „Herunterladen“; das laufende Modell bleibt, bis das neue fertig ist, und das neue gilt ab dem nächsten Start des Zuhörens.")
                color: Theme.colour("secondary", palette)
                font.pixelSize: Theme.smallFont
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Label { text: qsTranslate("Kelvane", "Pegel"); font.bold: true }
            Card {
                objectName: "pegelKarte"
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Eingang")
                    LevelMeter {
                        objectName: "eingangsPegel"
                        lesen: function () { return page.input.meterPicture() }
                        Layout.fillWidth: true
                    }
                }
                // Under the meter, which shows the input after the gain: a quiet microphone is
                // raised here while watching it, and the change applies to the running input.
                SettingSlider {
                    objectName: "gain"
                    path: "audio.gainDb"
                    heading: qsTranslate("Kelvane", "Gain")
                    unit: "dB"
                    from: 0
                    to: 24
                    stepSize: 0.5
                    decimals: 1
                }
                FormRow {
                    heading: qsTranslate("Kelvane", "Aktiv")
                    Label {
                        text: page.pegel.aktiv
                        textFormat: Text.PlainText
                        color: Theme.colour("secondary", palette)
                    }
                }
                Notice {
                    objectName: "signalZeile"
                    symbol: page.pegel.signalWarnung ? "exclamationmark.triangle.fill" : "checkmark.circle"
                    tone: page.pegel.signalWarnung ? "orange" : "secondary"
                    text: page.pegel.signalText
                }
                FormRow {
                    heading: qsTranslate("Kelvane", "Reinhören")
                    subheading: page.listen.untertitel
                    Button {
                        objectName: "reinhoeren"
                        checkable: true
                        checked: page.listen.an
                        text: qsTranslate("Kelvane", "Reinhören")
                        icon.source: Theme.symbol(page.listen.symbol, palette.buttonText.toString())
                        ToolTip.visible: hovered
                        ToolTip.text: qsTranslate("Kelvane", "Spielt den gewählten Eingang (nach Gain) auf der Standard-Ausgabe des Computers ab.")
                        onClicked: page.input.setReinhoeren(checked)
                    }
                    Symbol { name: "speaker.fill"; tone: "secondary"; size: Theme.inlineSymbol }
                    Slider {
                        objectName: "lautstaerke"
                        from: 0
                        to: 1
                        value: page.listen.lautstaerke
                        Layout.maximumWidth: Theme.listenSliderWidth
                        Accessible.name: qsTranslate("Kelvane", "Lautstärke Reinhören")
                        onMoved: page.input.setVolume(value)
                    }
                    Label {
                        text: page.listen.prozent
                        font.family: "monospace"
                        color: Theme.colour("secondary", palette)
                        horizontalAlignment: Text.AlignRight
                        Layout.preferredWidth: Theme.percentWidth
                    }
                }
                Notice {
                    objectName: "reinhoerenMeldung"
                    visible: page.listen.meldung !== ""
                    symbol: page.listen.meldung === "fehler" ? "xmark.octagon.fill" : "exclamationmark.triangle.fill"
                    tone: page.listen.meldung === "fehler" ? "red" : "orange"
                    text: page.listen.meldungText
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
