import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Klon": the assigned voice with the consent date and its listening samples, and
// the clones the application made for the card, each with its delete button (which asks first).
ColumnLayout {
    id: section
    required property SampleEnrolment sample
    required property SpeakerCardsPageModel pageModel
    readonly property var k: sample.clones
    visible: k.present
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    Label { text: qsTranslate("Kelvane", "Klon"); font.bold: true; font.pixelSize: Theme.nameFont }
    Card {
        objectName: "klonKarte"
        Layout.fillWidth: true
        FormRow {
            visible: section.k.assignedShown === true
            heading: qsTranslate("Kelvane", "Zugewiesen")
            Label {
                text: section.k.assigned || ""
                textFormat: Text.PlainText
                color: Theme.colour("secondary", palette)
            }
        }
        FormRow {
            visible: section.k.assignedShown === true && (section.k.consent || "") !== ""
            heading: qsTranslate("Kelvane", "Einverständnis")
            Label {
                text: section.k.consent || ""
                color: Theme.colour("secondary", palette)
            }
        }
        RowLayout {
            visible: section.k.assignedShown === true
            Layout.fillWidth: true
            Label { text: qsTranslate("Kelvane", "Hörprobe") }
            Item { Layout.fillWidth: true }
            Repeater {
                model: [{ code: "de", label: qsTranslate("Kelvane", "Deutsch") }, { code: "en", label: qsTranslate("Kelvane", "Englisch") }]
                Button {
                    id: probeButton
                    required property var modelData
                    objectName: "probe-" + probeButton.modelData.code
                    text: probeButton.modelData.label
                    icon.source: Theme.symbol(section.k.previewRunning === probeButton.modelData.code ? "hourglass" : "play.fill", palette.buttonText.toString()) // qmllint disable unqualified
                    enabled: (section.k.previewRunning || "") === "" // qmllint disable unqualified
                    onClicked: section.sample.previewPlay(probeButton.modelData.code) // qmllint disable unqualified
                }
            }
        }
        Repeater {
            model: section.k.cloneRows || []
            RowLayout {
                id: cloneRow
                required property var modelData
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: cloneRow.modelData.name; textFormat: Text.PlainText }
                    Label {
                        text: cloneRow.modelData.row
                        textFormat: Text.PlainText
                        color: Theme.colour("secondary", palette)
                        font.pixelSize: Theme.smallFont
                    }
                }
                Button {
                    objectName: "klonLoeschen"
                    text: qsTranslate("Kelvane", "Klon löschen")
                    palette.buttonText: Theme.red
                    enabled: section.k.working !== true // qmllint disable unqualified
                    onClicked: section.pageModel.cloneDeleteAsk(cloneRow.modelData.voiceID) // qmllint disable unqualified
                }
            }
        }
        GroupFooter {
            hint: QT_TRANSLATE_NOOP("Kelvane", "Löschen geht nur für Stimmen, die die App selbst angelegt hat. Eine Hörprobe kostet einmal wenige Credits, danach kommt sie aus dem Speicher.")
            Layout.fillWidth: true
        }
    }
}
