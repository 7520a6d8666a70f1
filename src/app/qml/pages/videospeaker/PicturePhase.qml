import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Zustand": the state line with its dot and, while the feature is on, the speaker,
// the last change and the costs; the link to the admin's advanced settings.
Card {
    id: group
    required property VideoSpeakerPageModel pageModel
    readonly property var phase: pageModel.phase
    objectName: "zustandKarte"

    FormRow {
        heading: qsTranslate("Kelvane", "Zustand")
        Rectangle {
            width: Theme.stateDot
            height: Theme.stateDot
            radius: width / 2
            color: Theme.colour(group.phase.tone, palette)
            Accessible.ignored: true
        }
        Label {
            objectName: "zustandText"
            text: group.phase.text
            textFormat: Text.PlainText
            color: group.phase.tone === "grey" ? Theme.colour("secondary", palette) : palette.windowText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    FormRow {
        visible: group.phase.enabled
        heading: qsTranslate("Kelvane", "Sprecher")
        Label {
            objectName: "sprecherText"
            text: group.phase.speaker
            textFormat: Text.PlainText
            color: Theme.colour("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    FormRow {
        visible: group.phase.enabled
        heading: qsTranslate("Kelvane", "Letzter Wechsel")
        Label {
            objectName: "wechselText"
            text: group.phase.lastSwitch
            textFormat: Text.PlainText
            color: Theme.colour("secondary", palette)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    FormRow {
        visible: group.phase.enabled
        heading: qsTranslate("Kelvane", "Kosten")
        Label {
            objectName: "kostenText"
            text: group.phase.costs
            textFormat: Text.PlainText
            font.family: "monospace"
            color: Theme.colour("secondary", palette)
        }
        Notice {
            visible: group.phase.limitReached
            text: qsTranslate("Kelvane", "Grenze erreicht")
            Layout.fillWidth: false
        }
        Item { Layout.fillWidth: true }
    }
    Notice {
        objectName: "keinSchluessel"
        visible: group.phase.enabled && group.phase.noKey
        text: qsTranslate("Kelvane", "Kein Schlüssel für die Übersetzung: die Bildanalyse kann nicht fragen.")
    }
    RowLayout {
        spacing: Theme.space
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Modus, Bildabstand, Kostengrenze und Auslöser: über die Web-API (/api/v1/video-sprecher). Zustand und Wechsel zeigt der Admin im Reiter „Bild“.")
            color: Theme.colour("secondary", palette)
            font.pixelSize: Theme.smallFont
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
        }
        Button {
            objectName: "adminErweitert"
            text: qsTranslate("Kelvane", "Erweitert im Admin …")
            enabled: group.phase.adminRunning
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Öffnet den Admin im Browser – Zustand und Vorschau im Reiter „Bild“")
            onClicked: group.pageModel.adminOpen()
            Layout.alignment: Qt.AlignTop
        }
    }
}
