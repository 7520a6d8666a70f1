import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// "Sprachen live": per target language whether text and voice run and who reads and listens.
Card {
    id: card
    required property StatusPageModel status
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var voices: status.voices
    readonly property var translationModel: status.onDevice
    property bool idleExpanded: false
    gap: 8

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Sprachen live")
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            text: card.voices.summary
            color: Theme.colour("secondary", palette)
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: "<font color='" + Theme.colour("secondary", palette) + "'>" + qsTranslate("Kelvane", "Stimmen gerade: ")
              + "</font><b>" + card.voices.voicesNow + "</b>"
        color: Theme.colour(card.voices.voicesNowTone, palette)
        Accessible.name: card.voices.voicesNowLabel
    }
    Label {
        visible: card.voices.noSessionHint
        text: qsTranslate("Kelvane", "Keine Sitzung · Reinhören, sobald sie läuft")
        color: Theme.colour("secondary", palette)
    }
    // Qt 6.4's qmllint takes the card's ids for unknown names inside a delegate with required
    // properties (6.5 knows them with ComponentBehavior: Bound).
    Repeater {
        model: card.status.activeLanguages
        delegate: ColumnLayout {
            id: activeSwitch
            required property var row
            required property int index
            Layout.fillWidth: true
            spacing: 0
            Rectangle { visible: activeSwitch.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
            LanguageRow {
                row: activeSwitch.row
                status: card.status // qmllint disable unqualified
                Layout.fillWidth: true
                Layout.topMargin: Theme.smallSpace
                Layout.bottomMargin: Theme.smallSpace
            }
        }
    }
    ColumnLayout {
        visible: card.voices.idleCount > 0
        Layout.fillWidth: true
        spacing: Theme.tightSpace
        Label {
            text: (card.idleExpanded ? "▾ " : "▸ ") + card.voices.idleLabel
            color: Theme.colour("secondary", palette)
            elide: Text.ElideRight
            Layout.fillWidth: true
            TapHandler { onTapped: card.idleExpanded = !card.idleExpanded }
        }
        Repeater {
            model: card.idleExpanded ? card.status.idleLanguages : null
            delegate: ColumnLayout {
                id: idle
                required property var row
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle { visible: idle.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
                LanguageRow { row: idle.row; status: card.status; Layout.fillWidth: true } // qmllint disable unqualified
            }
        }
    }
    // The on-device translator's model, downloaded on the operator's go only.
    ModelDownload {
        objectName: "uebersetzungsmodell"
        visible: card.translationModel.shown === true
        modelRow: card.translationModel
        heading: qsTranslate("Kelvane", "Übersetzung ohne Netz")
        subheading: card.translationModel.models ?? ""
        buttonText: qsTranslate("Kelvane", "Modell herunterladen")
        onFetchRequested: card.status.installTranslationModel()
        onCancelRequested: card.status.cancelTranslationModel()
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.smallFont
        color: Theme.colour("tertiary", palette)
        text: qsTranslate("Kelvane", "Stimmen starten, sobald ein Handy Ton einschaltet – oder mit dem Kopfhörer-Knopf (auch ohne Handy, zählt als „+1 Admin“). Aus ohne Handy-Hörer: Stimme stoppt sofort. Laufzeit: Admin › Einstellungen › Alle Einstellungen › Laufzeit; Sprachen und Originaltext dort unter „Sprachen“.")
    }
}
