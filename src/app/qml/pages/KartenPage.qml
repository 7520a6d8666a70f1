import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane
import "sprecherkarten"

// The page "Sprecherkarten": the account's voices while the service goes out online, then the
// local speaker controls (folded away as an emergency mode while online): the "Wer spricht?"
// bar with the cards, and the card editor. While the page shows, the cards reload every 1.5 s.
Item {
    id: page
    objectName: "kartenPage"
    readonly property SprecherkartenPageModel seite: SprecherkartenPageModel

    Component.onCompleted: seite.shown(true)
    Component.onDestruction: seite.shown(false)

    ScrollView {
        id: scroller
        objectName: "kartenScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            objectName: "kartenSpalte"
            x: 20
            width: Math.min(parent.width - 40, Theme.pageMaximumWidth)
            spacing: Theme.largerSpace
            Item { Layout.preferredHeight: 2 }
            SeitenKarte {
                info: Navigation.pageInfo("karten")
                Layout.fillWidth: true
            }
            KontoStimmenAbschnitt {
                visible: page.seite.konto.online
                konto: page.seite.konto
            }
            DisclosureGroupOrDirekt {
                zugeklappt: page.seite.konto.online
                titel: qsTranslate("Kelvane", "Lokaler Notbetrieb (Sendeweg Lokal)")

                ColumnLayout {
                    spacing: Theme.smallSpace
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: Theme.smallSpace
                        Label {
                            text: qsTranslate("Kelvane", "Wer spricht?")
                            font.bold: true
                            font.pixelSize: Theme.nameFont
                        }
                        Label {
                            objectName: "kopfZusatz"
                            visible: text !== ""
                            text: page.seite.kopfZusatz
                            textFormat: Text.PlainText
                            color: Theme.farbe("secondary", palette)
                            font.pixelSize: Theme.nameFont
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Rectangle {
                        objectName: "leisteRahmen"
                        Layout.fillWidth: true
                        implicitHeight: leiste.implicitHeight + 24
                        radius: Theme.groupRadius
                        color: palette.base
                        border.color: palette.mid
                        border.width: Theme.line
                        SprecherLeiste {
                            id: leiste
                            seite: page.seite
                            anchors.fill: parent
                            anchors.margins: Theme.wideSpace
                        }
                    }
                    GruppenFuss {
                        hinweis: QT_TRANSLATE_NOOP("Kelvane", "Ein Klick wirkt ab sofort am Eingang: Was ab dem Klick ins Mikrofon kommt, spricht mit der neuen Stimme. Schon Gesprochenes bleibt bei der alten Stimme, auch wenn es noch nicht vorgelesen ist.")
                        hilfe: QT_TRANSLATE_NOOP("Kelvane", "„Automatisch“: Die App erkennt selbst, wer spricht – über eingelernte Sprecherkarten, über das Bild (Sprecher über das Bild) oder Mann/Frau – und schaltet die Stimme dann selbst um.\n\nEine Karte anklicken legt den Redner von Hand fest, bis du wieder „Automatisch“ wählst. Dasselbe geht in der Admin-Seite, am iPhone und über Vuvezivir.\n\nEin Klick bis 1,5 s nach Satzanfang zählt noch für diesen Satz (man klickt meist, sobald jemand anfängt). Bleistift oder Rechtsklick: Name, Bild, Farbe, Stimme und ob die Karte in der Leiste steht.")
                        Layout.fillWidth: true
                    }
                    EinlernenAbschnitt {
                        sample: page.seite.sample
                    }
                    KlonAbschnitt {
                        sample: page.seite.sample
                        seite: page.seite
                    }
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }

    Loader {
        active: page.seite.editor !== null
        sourceComponent: SprecherEditor {
            editor: page.seite.editor // qmllint disable unqualified
            seite: page.seite // qmllint disable unqualified
        }
    }

    Dialog {
        id: klonFrage
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        modal: true
        visible: page.seite.klonLoeschenName !== ""
        title: qsTranslate("Kelvane", "Klon bei ElevenLabs endgültig löschen?")
        onRejected: page.seite.klonLoeschenAbbrechen()
        contentItem: Label {
            text: qsTranslate("Kelvane", "Das lässt sich nicht rückgängig machen. Ist er der Karte zugewiesen, spricht danach die Standardstimme.")
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Klon löschen")
                palette.buttonText: Theme.red
                onClicked: page.seite.klonLoeschenBestaetigen()
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: page.seite.klonLoeschenAbbrechen()
            }
        }
    }
}
