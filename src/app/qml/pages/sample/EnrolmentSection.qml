import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Einlernen – <name>": the sample file and its check, the clone option with the
// speaker's consent, the enrol button and the outcome of the last enrolment.
ColumnLayout {
    id: section
    required property SampleEnrolment sample
    readonly property var e: sample.enrolment
    visible: e.present
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    Label {
        text: section.e.heading || ""
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: Theme.nameFont
    }
    Card {
        objectName: "einlernenKarte"
        Layout.fillWidth: true
        FormRow {
            heading: qsTranslate("Kelvane", "Sprecherkarte")
            ClearChoice {
                objectName: "sampleKarte"
                model: section.e.cards || []
                currentIndex: section.e.cardIndex || 0
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.pickerMaximumWidth
                onActivated: index => section.sample.cardChoose(section.e.cards[index].tag)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "sampleWaehlen"
                text: qsTranslate("Kelvane", "Sample wählen …")
                onClicked: section.sample.sampleChoose()
            }
            Button {
                objectName: "sampleAufnehmen"
                text: section.e.recordButton || qsTranslate("Kelvane", "Aufnehmen")
                icon.source: Theme.symbol(section.e.recording ? "stop.fill" : "mic.fill", section.e.recording ? Theme.red.toString() : palette.buttonText.toString())
                icon.width: Theme.inlineSymbol
                icon.height: Theme.inlineSymbol
                enabled: section.e.recordEnabled === true
                ToolTip.visible: hovered && (section.e.recordInput || "") !== ""
                ToolTip.text: qsTranslate("Kelvane", "Nimmt auf von: %1").arg(section.e.recordInput || "")
                onClicked: section.sample.recordingToggle()
            }
            Label {
                objectName: "sampleDatei"
                readonly property string recording: section.e.recordingText || ""
                text: recording !== "" ? recording : (section.e.fileName || "") !== "" ? section.e.fileName : qsTranslate("Kelvane", "keine Datei · 1–3 min, nur diese Person")
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: section.e.recording ? Theme.red : Theme.colour("secondary", palette)
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "aufnahmeGrund"
            visible: text !== ""
            text: section.e.recordReason || ""
            textFormat: Text.PlainText
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: section.e.checkKind === "laeuft"
            BusyIndicator {
                padding: 0
                running: parent.visible
                Layout.preferredWidth: Theme.busyIndicator
                Layout.preferredHeight: Theme.busyIndicator
            }
            Label {
                text: qsTranslate("Kelvane", "Sample wird geprüft …")
                color: Theme.colour("secondary", palette)
            }
        }
        Notice {
            objectName: "pruefFehler"
            visible: section.e.checkKind === "fehler"
            symbol: "xmark.octagon"
            tone: "red"
            text: section.e.checkError || ""
        }
        ColumnLayout {
            visible: section.e.checkKind === "ergebnis"
            spacing: Theme.tightSpace
            Layout.fillWidth: true
            Notice {
                objectName: "pruefUrteil"
                symbol: section.e.verdictOk ? "checkmark.circle.fill" : "xmark.octagon.fill"
                tone: section.e.verdictOk ? "green" : "red"
                text: section.e.verdict || ""
            }
            Repeater {
                model: section.e.problems || []
                Label {
                    required property var modelData
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.red
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Repeater {
                model: section.e.warnings || []
                Label {
                    required property var modelData
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        FormRow {
            visible: section.e.cloneAllowed === true
            heading: qsTranslate("Kelvane", "Auch Stimme klonen")
            subheading: qsTranslate("Kelvane", "Mit demselben Sample (Sofort-Klon). Der Klon kostet je gesprochenem Satz.")
            Item { Layout.fillWidth: true }
            Switch {
                objectName: "klonen"
                checked: section.e.cloning === true
                onToggled: section.sample.setClone(checked)
            }
        }
        Label {
            visible: section.e.cloneAllowed === false
            text: qsTranslate("Kelvane", "Prediger-Stimmen (Stimmklon) werden nur im Konto auf %1 angelegt und dort gewählt.").arg(section.e.accountDomain || "")
            color: Theme.colour("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        CheckBox {
            objectName: "einverstanden"
            visible: section.e.consentShown === true
            checked: section.e.agreed === true
            text: qsTranslate("Kelvane", "Die Person hat dem Klonen ihrer Stimme zugestimmt")
            onToggled: section.sample.setAgreed(checked)
            Layout.fillWidth: true
        }
        Label {
            visible: section.e.consentShown === true
            text: qsTranslate("Kelvane", "Pflicht – ohne Zustimmung kein Klon. Das Datum wird an der Karte gespeichert.")
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            leftPadding: Theme.indentSpace
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "einlernenKnopf"
                text: section.e.cloning ? qsTranslate("Kelvane", "Einlernen + klonen") : qsTranslate("Kelvane", "Einlernen")
                highlighted: true
                enabled: section.e.canEnrol === true
                onClicked: section.sample.enrolmentStart()
            }
            BusyIndicator {
                padding: 0
                visible: section.e.working === true
                running: visible
                Layout.preferredWidth: Theme.busyIndicator
                Layout.preferredHeight: Theme.busyIndicator
            }
            Label {
                visible: section.e.working === true
                text: section.e.cloning ? qsTranslate("Kelvane", "lernt ein und klont …") : qsTranslate("Kelvane", "lernt ein …")
                color: Theme.colour("secondary", palette)
            }
            Item { Layout.fillWidth: true }
        }
        Notice {
            objectName: "einlernenMeldung"
            visible: (section.e.notice || "") !== ""
            symbol: section.e.noticeOk ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            tone: section.e.noticeOk ? "green" : "red"
            text: section.e.notice || ""
        }
        GroupFooter {
            hint: section.e.cloning ? QT_TRANSLATE_NOOP("Kelvane", "Strg+Z nimmt nur die Zuweisung zurück – die geklonte Stimme bleibt, bis du sie unten löschst.") : ""
            explanation: QT_TRANSLATE_NOOP("Kelvane", "Das Sample wird erst geprüft: Länge (mindestens 30 s Sprache, ideal 1–3 min), nur Sprache (Gesang und Musik schneidet die App heraus) und Lautheit. Daraus entsteht wie bisher das Erkennungsprofil.\n\nMit „Auch Stimme klonen“ geht dasselbe Sample (höchstens 2:40 min Sprache) an ElevenLabs. Die neue Stimme heißt „Name (Kelvane)“ und wird der Karte zugewiesen.\n\nFehlermeldungen: „Tarif erlaubt kein Klonen“ (ab ElevenLabs Starter), „Kontingent voll“ (Höchstzahl eigener Stimmen), „Recht Voices: Write fehlt“ (Schlüssel auf elevenlabs.io bearbeiten).")
            Layout.fillWidth: true
        }
    }
}
