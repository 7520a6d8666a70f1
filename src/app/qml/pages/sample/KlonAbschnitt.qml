import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Klon": the assigned voice with the consent date and its listening samples, and
// the clones the application made for the card, each with its delete button (which asks first).
ColumnLayout {
    id: abschnitt
    required property SampleEinlernen sample
    required property SprecherkartenPageModel seite
    readonly property var k: sample.klon
    visible: k.da
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    Label { text: qsTranslate("Kelvane", "Klon"); font.bold: true; font.pixelSize: Theme.nameFont }
    Karte {
        objectName: "klonKarte"
        Layout.fillWidth: true
        FormZeile {
            visible: abschnitt.k.zugewiesenZeigen === true
            titel: qsTranslate("Kelvane", "Zugewiesen")
            Label {
                text: abschnitt.k.zugewiesen || ""
                textFormat: Text.PlainText
                color: Theme.farbe("secondary", palette)
            }
        }
        FormZeile {
            visible: abschnitt.k.zugewiesenZeigen === true && (abschnitt.k.einverstaendnis || "") !== ""
            titel: qsTranslate("Kelvane", "Einverständnis")
            Label {
                text: abschnitt.k.einverstaendnis || ""
                color: Theme.farbe("secondary", palette)
            }
        }
        RowLayout {
            visible: abschnitt.k.zugewiesenZeigen === true
            Layout.fillWidth: true
            Label { text: qsTranslate("Kelvane", "Hörprobe") }
            Item { Layout.fillWidth: true }
            Repeater {
                model: [{ code: "de", label: qsTranslate("Kelvane", "Deutsch") }, { code: "en", label: qsTranslate("Kelvane", "Englisch") }]
                Button {
                    id: probeKnopf
                    required property var modelData
                    objectName: "probe-" + probeKnopf.modelData.code
                    text: probeKnopf.modelData.label
                    icon.source: Theme.symbol(abschnitt.k.probeLaeuft === probeKnopf.modelData.code ? "hourglass" : "play.fill", palette.buttonText.toString()) // qmllint disable unqualified
                    enabled: (abschnitt.k.probeLaeuft || "") === "" // qmllint disable unqualified
                    onClicked: abschnitt.sample.hoerprobeSpielen(probeKnopf.modelData.code) // qmllint disable unqualified
                }
            }
        }
        Repeater {
            model: abschnitt.k.klone || []
            RowLayout {
                id: klonZeile
                required property var modelData
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: klonZeile.modelData.name; textFormat: Text.PlainText }
                    Label {
                        text: klonZeile.modelData.zeile
                        textFormat: Text.PlainText
                        color: Theme.farbe("secondary", palette)
                        font.pixelSize: Theme.smallFont
                    }
                }
                Button {
                    objectName: "klonLoeschen"
                    text: qsTranslate("Kelvane", "Klon löschen")
                    palette.buttonText: Theme.red
                    enabled: abschnitt.k.arbeitet !== true // qmllint disable unqualified
                    onClicked: abschnitt.seite.klonLoeschenFragen(klonZeile.modelData.voiceID) // qmllint disable unqualified
                }
            }
        }
        GruppenFuss {
            hinweis: QT_TRANSLATE_NOOP("Kelvane", "Löschen geht nur für Stimmen, die die App selbst angelegt hat. Eine Hörprobe kostet einmal wenige Credits, danach kommt sie aus dem Speicher.")
            Layout.fillWidth: true
        }
    }
}
