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
    readonly property var source: input.source
    readonly property var sermon: input.sermon
    readonly property var level: input.level
    readonly property var listen: input.listening
    readonly property var speechModel: input.speechModel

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
                        model: page.source.kinds
                        Button {
                            id: kindButton
                            required property var modelData
                            required property int index
                            objectName: "art-" + kindButton.modelData.tag
                            text: kindButton.modelData.text
                            checkable: true
                            checked: page.source.kindIndex === kindButton.index // qmllint disable unqualified
                            onClicked: page.input.setKind(kindButton.modelData.tag) // qmllint disable unqualified
                        }
                    }
                }
                FormRow {
                    visible: page.source.kind === "device"
                    heading: qsTranslate("Kelvane", "Gerät")
                    ClearChoice {
                        objectName: "geraetAuswahl"
                        model: page.source.devices
                        currentIndex: page.source.deviceIndex
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setDevice(page.source.devices[index].tag)
                    }
                }
                FormRow {
                    visible: page.source.kind === "ndi"
                    heading: qsTranslate("Kelvane", "Quelle")
                    ClearChoice {
                        objectName: "ndiAuswahl"
                        model: page.source.ndiSources
                        currentIndex: page.source.ndiIndex
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.chooseNdiSource(page.source.ndiSources[index].tag)
                    }
                }
                FormRow {
                    visible: page.source.kind === "device" || page.source.kind === "ndi"
                    heading: qsTranslate("Kelvane", "Kanal")
                    ClearChoice {
                        objectName: "kanalAuswahl"
                        model: page.source.channels
                        currentIndex: page.source.channelIndex
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setChannel(index)
                    }
                }
                FormRow {
                    visible: page.source.kind === "device"
                    Button {
                        text: qsTranslate("Kelvane", "Geräte neu laden")
                        onClicked: page.input.reloadDevices()
                    }
                }
                FormRow {
                    visible: page.source.kind === "ndi"
                    Button {
                        objectName: "ndiSuchen"
                        text: qsTranslate("Kelvane", "Neu suchen")
                        enabled: !page.source.ndiSearching
                        onClicked: page.input.ndiSearch()
                    }
                    BusyIndicator {
                        visible: page.source.ndiSearching
                        running: visible
                        Layout.preferredWidth: Theme.busyIndicator
                        Layout.preferredHeight: Theme.busyIndicator
                    }
                    Label {
                        text: page.source.ndiHint
                        color: Theme.colour("secondary", palette)
                    }
                }
                FormRow {
                    visible: page.source.kind === "replay"
                    heading: qsTranslate("Kelvane", "Datei")
                    subheading: qsTranslate("Kelvane", "Wird in Echtzeit abgespielt, als käme sie vom Mikrofon (nur zum Testen).")
                    Label {
                        text: page.source.file
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: page.source.fileChosen ? palette.windowText : Theme.colour("secondary", palette)
                        Layout.fillWidth: true
                        ToolTip.visible: fileMouse.containsMouse && page.source.filePath !== ""
                        ToolTip.text: page.source.filePath
                        MouseArea { id: fileMouse; anchors.fill: parent; hoverEnabled: true }
                    }
                    Button {
                        text: qsTranslate("Kelvane", "Datei wählen …")
                        onClicked: page.input.fileChoose()
                    }
                }
                NotSaved {
                    objectName: "eingangNichtGespeichert"
                    text: page.source.takeover === "fehler" ? page.source.takeoverText : ""
                }
                RowLayout {
                    Layout.fillWidth: true
                    Notice {
                        visible: page.source.takeover === "gespeichert"
                        symbol: "checkmark.circle.fill"
                        tone: "green"
                        text: page.source.takeoverText
                        Layout.fillWidth: false
                    }
                    Label {
                        visible: page.source.takeover === "neustart"
                        text: page.source.takeoverText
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
                        model: page.sermon.options
                        currentIndex: page.sermon.index
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.input.setSourceLanguage(page.sermon.options[index].tag)
                    }
                }
                NotSaved {
                    objectName: "predigtNichtGespeichert"
                    text: page.sermon.error
                }
                Notice {
                    objectName: "predigtHinweis"
                    visible: page.sermon.hint !== ""
                    text: page.sermon.hint
                }
                // Title and list one under the other: with a Whisper model the list is long, and a
                // wrapped text beside a title in a row is laid out at one line's height, so it ran
                // over what follows.
                ColumnLayout {
                    objectName: "hoertZeile"
                    visible: page.sermon.audible !== ""
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: qsTranslate("Kelvane", "Dieser Computer hört") }
                    Label {
                        objectName: "hoertListe"
                        text: page.sermon.audible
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
                    modelRow: page.speechModel
                    heading: qsTranslate("Kelvane", "Whisper-Modell")
                    subheading: qsTranslate("Kelvane", "vom Hugging-Face-Hub")
                    onPicked: tag => page.input.setSpeechModelChoice(tag)
                    onFetchRequested: page.input.fetchSpeechModel()
                    onCancelRequested: page.input.cancelSpeechModel()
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
                        reader: function () { return page.input.meterPicture() }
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
                        text: page.level.active
                        textFormat: Text.PlainText
                        color: Theme.colour("secondary", palette)
                    }
                }
                Notice {
                    objectName: "signalZeile"
                    symbol: page.level.signalWarning ? "exclamationmark.triangle.fill" : "checkmark.circle"
                    tone: page.level.signalWarning ? "orange" : "secondary"
                    text: page.level.signalText
                }
                FormRow {
                    heading: qsTranslate("Kelvane", "Reinhören")
                    subheading: page.listen.subtitle
                    Button {
                        objectName: "reinhoeren"
                        checkable: true
                        checked: page.listen.on
                        text: qsTranslate("Kelvane", "Reinhören")
                        icon.source: Theme.symbol(page.listen.symbol, palette.buttonText.toString())
                        ToolTip.visible: hovered
                        ToolTip.text: qsTranslate("Kelvane", "Spielt den gewählten Eingang (nach Gain) auf der Standard-Ausgabe des Computers ab.")
                        onClicked: page.input.setListening(checked)
                    }
                    Symbol { name: "speaker.fill"; tone: "secondary"; size: Theme.inlineSymbol }
                    Slider {
                        objectName: "lautstaerke"
                        from: 0
                        to: 1
                        value: page.listen.volume
                        Layout.maximumWidth: Theme.listenSliderWidth
                        Accessible.name: qsTranslate("Kelvane", "Lautstärke Reinhören")
                        onMoved: page.input.setVolume(value)
                    }
                    Label {
                        text: page.listen.percent
                        font.family: "monospace"
                        color: Theme.colour("secondary", palette)
                        horizontalAlignment: Text.AlignRight
                        Layout.preferredWidth: Theme.percentWidth
                    }
                }
                Notice {
                    objectName: "reinhoerenMeldung"
                    visible: page.listen.notice !== ""
                    symbol: page.listen.notice === "fehler" ? "xmark.octagon.fill" : "exclamationmark.triangle.fill"
                    tone: page.listen.notice === "fehler" ? "red" : "orange"
                    text: page.listen.noticeText
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
