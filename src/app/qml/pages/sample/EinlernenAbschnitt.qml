import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Einlernen – <name>": the sample file and its check, the clone option with the
// speaker's consent, the enrol button and the outcome of the last enrolment.
ColumnLayout {
    id: abschnitt
    required property SampleEinlernen sample
    readonly property var e: sample.einlernen
    visible: e.da
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    Label {
        text: abschnitt.e.titel || ""
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: Theme.nameFont
    }
    Karte {
        objectName: "einlernenKarte"
        Layout.fillWidth: true
        FormZeile {
            titel: qsTranslate("Kelvane", "Sprecherkarte")
            KlarAuswahl {
                objectName: "sampleKarte"
                model: abschnitt.e.karten || []
                currentIndex: abschnitt.e.karteIndex || 0
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.pickerMaximumWidth
                onActivated: index => abschnitt.sample.karteWaehlen(abschnitt.e.karten[index].tag)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "sampleWaehlen"
                text: qsTranslate("Kelvane", "Sample wählen …")
                onClicked: abschnitt.sample.sampleWaehlen()
            }
            Button {
                objectName: "sampleAufnehmen"
                text: abschnitt.e.aufnahmeKnopf || qsTranslate("Kelvane", "Aufnehmen")
                icon.source: Theme.symbol(abschnitt.e.aufnahmeLaeuft ? "stop.fill" : "mic.fill", abschnitt.e.aufnahmeLaeuft ? Theme.red.toString() : palette.buttonText.toString())
                icon.width: Theme.inlineSymbol
                icon.height: Theme.inlineSymbol
                enabled: abschnitt.e.aufnahmeAn === true
                ToolTip.visible: hovered && (abschnitt.e.aufnahmeEingang || "") !== ""
                ToolTip.text: qsTranslate("Kelvane", "Nimmt auf von: %1").arg(abschnitt.e.aufnahmeEingang || "")
                onClicked: abschnitt.sample.aufnahmeUmschalten()
            }
            Label {
                objectName: "sampleDatei"
                readonly property string aufnahme: abschnitt.e.aufnahmeText || ""
                text: aufnahme !== "" ? aufnahme : (abschnitt.e.datei || "") !== "" ? abschnitt.e.datei : qsTranslate("Kelvane", "keine Datei · 1–3 min, nur diese Person")
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: abschnitt.e.aufnahmeLaeuft ? Theme.red : Theme.farbe("secondary", palette)
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "aufnahmeGrund"
            visible: text !== ""
            text: abschnitt.e.aufnahmeGrund || ""
            textFormat: Text.PlainText
            color: Theme.farbe("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: abschnitt.e.pruefArt === "laeuft"
            BusyIndicator {
                padding: 0
                running: parent.visible
                Layout.preferredWidth: Theme.busyIndicator
                Layout.preferredHeight: Theme.busyIndicator
            }
            Label {
                text: qsTranslate("Kelvane", "Sample wird geprüft …")
                color: Theme.farbe("secondary", palette)
            }
        }
        Meldung {
            objectName: "pruefFehler"
            visible: abschnitt.e.pruefArt === "fehler"
            symbol: "xmark.octagon"
            farbton: "red"
            text: abschnitt.e.pruefFehler || ""
        }
        ColumnLayout {
            visible: abschnitt.e.pruefArt === "ergebnis"
            spacing: Theme.tightSpace
            Layout.fillWidth: true
            Meldung {
                objectName: "pruefUrteil"
                symbol: abschnitt.e.urteilOk ? "checkmark.circle.fill" : "xmark.octagon.fill"
                farbton: abschnitt.e.urteilOk ? "green" : "red"
                text: abschnitt.e.urteil || ""
            }
            Repeater {
                model: abschnitt.e.probleme || []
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
                model: abschnitt.e.warnungen || []
                Label {
                    required property var modelData
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.farbe("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        FormZeile {
            visible: abschnitt.e.klonenErlaubt === true
            titel: qsTranslate("Kelvane", "Auch Stimme klonen")
            untertitel: qsTranslate("Kelvane", "Mit demselben Sample (Sofort-Klon). Der Klon kostet je gesprochenem Satz.")
            Item { Layout.fillWidth: true }
            Switch {
                objectName: "klonen"
                checked: abschnitt.e.klonen === true
                onToggled: abschnitt.sample.setKlonen(checked)
            }
        }
        Label {
            visible: abschnitt.e.klonenErlaubt === false
            text: qsTranslate("Kelvane", "Prediger-Stimmen (Stimmklon) werden nur im Konto auf %1 angelegt und dort gewählt.").arg(abschnitt.e.kontoDomain || "")
            color: Theme.farbe("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        CheckBox {
            objectName: "einverstanden"
            visible: abschnitt.e.zustimmungZeigen === true
            checked: abschnitt.e.einverstanden === true
            text: qsTranslate("Kelvane", "Die Person hat dem Klonen ihrer Stimme zugestimmt")
            onToggled: abschnitt.sample.setEinverstanden(checked)
            Layout.fillWidth: true
        }
        Label {
            visible: abschnitt.e.zustimmungZeigen === true
            text: qsTranslate("Kelvane", "Pflicht – ohne Zustimmung kein Klon. Das Datum wird an der Karte gespeichert.")
            color: Theme.farbe("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            leftPadding: Theme.indentSpace
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "einlernenKnopf"
                text: abschnitt.e.klonen ? qsTranslate("Kelvane", "Einlernen + klonen") : qsTranslate("Kelvane", "Einlernen")
                highlighted: true
                enabled: abschnitt.e.kannEinlernen === true
                onClicked: abschnitt.sample.einlernenStarten()
            }
            BusyIndicator {
                padding: 0
                visible: abschnitt.e.arbeitet === true
                running: visible
                Layout.preferredWidth: Theme.busyIndicator
                Layout.preferredHeight: Theme.busyIndicator
            }
            Label {
                visible: abschnitt.e.arbeitet === true
                text: abschnitt.e.klonen ? qsTranslate("Kelvane", "lernt ein und klont …") : qsTranslate("Kelvane", "lernt ein …")
                color: Theme.farbe("secondary", palette)
            }
            Item { Layout.fillWidth: true }
        }
        Meldung {
            objectName: "einlernenMeldung"
            visible: (abschnitt.e.meldung || "") !== ""
            symbol: abschnitt.e.meldungOk ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            farbton: abschnitt.e.meldungOk ? "green" : "red"
            text: abschnitt.e.meldung || ""
        }
        GruppenFuss {
            hinweis: abschnitt.e.klonen ? QT_TRANSLATE_NOOP("Kelvane", "Strg+Z nimmt nur die Zuweisung zurück – die geklonte Stimme bleibt, bis du sie unten löschst.") : ""
            hilfe: QT_TRANSLATE_NOOP("Kelvane", "Das Sample wird erst geprüft: Länge (mindestens 30 s Sprache, ideal 1–3 min), nur Sprache (Gesang und Musik schneidet die App heraus) und Lautheit. Daraus entsteht wie bisher das Erkennungsprofil.\n\nMit „Auch Stimme klonen“ geht dasselbe Sample (höchstens 2:40 min Sprache) an ElevenLabs. Die neue Stimme heißt „Name (Kelvane)“ und wird der Karte zugewiesen.\n\nFehlermeldungen: „Tarif erlaubt kein Klonen“ (ab ElevenLabs Starter), „Kontingent voll“ (Höchstzahl eigener Stimmen), „Recht Voices: Write fehlt“ (Schlüssel auf elevenlabs.io bearbeiten).")
            Layout.fillWidth: true
        }
    }
}
