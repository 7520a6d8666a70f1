import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Farben.js" as F

// "Sprachen live": per target language whether text and voice run and who reads and listens.
Karte {
    id: karte
    readonly property var status: appModel.statusPage
    property bool idleExpanded: false
    abstand: 8

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Sprachen live")
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            text: karte.status.voices.summary
            color: F.farbe("secondary", palette)
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: "<font color='" + F.farbe("secondary", palette) + "'>" + qsTranslate("Kelvane", "Stimmen gerade: ")
              + "</font><b>" + karte.status.voices.voicesNow + "</b>"
        color: F.farbe(karte.status.voices.voicesNowTon, palette)
        Accessible.name: karte.status.voices.voicesNowLabel
    }
    Label {
        visible: karte.status.voices.noSessionHint
        text: qsTranslate("Kelvane", "Keine Sitzung · Reinhören, sobald sie läuft")
        color: F.farbe("secondary", palette)
    }
    Repeater {
        model: karte.status.activeLanguages
        delegate: ColumnLayout {
            required property var row
            required property int index
            Layout.fillWidth: true
            spacing: 0
            Rectangle { visible: index > 0; Layout.fillWidth: true; height: 1; color: palette.mid }
            SprachZeile {
                row: parent.row
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
            }
        }
    }
    ColumnLayout {
        visible: karte.status.voices.idleCount > 0
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: (karte.idleExpanded ? "▾ " : "▸ ") + karte.status.voices.idleLabel
            color: F.farbe("secondary", palette)
            elide: Text.ElideRight
            Layout.fillWidth: true
            TapHandler { onTapped: karte.idleExpanded = !karte.idleExpanded }
        }
        Repeater {
            model: karte.idleExpanded ? karte.status.idleLanguages : null
            delegate: ColumnLayout {
                required property var row
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle { visible: index > 0; Layout.fillWidth: true; height: 1; color: palette.mid }
                SprachZeile { row: parent.row; Layout.fillWidth: true }
            }
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: F.farbe("tertiary", palette)
        text: qsTranslate("Kelvane", "Stimmen starten, sobald ein Handy Ton einschaltet – oder mit dem Kopfhörer-Knopf (auch ohne Handy, zählt als „+1 Admin“). Aus ohne Handy-Hörer: Stimme stoppt sofort. Laufzeit und Originaltext: Admin › Einstellungen › Sprachen & Laufzeit.")
    }
}
