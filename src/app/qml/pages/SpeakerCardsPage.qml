import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane
import "speakercards"

// The page "Sprecherkarten": the account's voices while the service goes out online, then the
// local speaker controls (folded away as an emergency mode while online): the "Wer spricht?"
// bar with the cards, and the card editor. While the page shows, the cards reload every 1.5 s.
Item {
    id: page
    objectName: "kartenPage"
    readonly property SpeakerCardsPageModel pageModel: SpeakerCardsPageModel

    Component.onCompleted: pageModel.shown(true)
    Component.onDestruction: pageModel.shown(false)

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
            PageCard {
                info: Navigation.pageInfo("karten")
                Layout.fillWidth: true
            }
            AccountVoicesSection {
                visible: page.pageModel.accountVoices.online
                accountVoices: page.pageModel.accountVoices
            }
            DisclosureGroupOrDirect {
                collapsed: page.pageModel.accountVoices.online
                heading: qsTranslate("Kelvane", "Lokaler Notbetrieb (Sendeweg Lokal)")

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
                            text: page.pageModel.headExtra
                            textFormat: Text.PlainText
                            color: Theme.colour("secondary", palette)
                            font.pixelSize: Theme.nameFont
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Rectangle {
                        objectName: "leisteRahmen"
                        Layout.fillWidth: true
                        implicitHeight: strip.implicitHeight + 24
                        radius: Theme.groupRadius
                        color: palette.base
                        border.color: palette.mid
                        border.width: Theme.line
                        SpeakerStrip {
                            id: strip
                            pageModel: page.pageModel
                            anchors.fill: parent
                            anchors.margins: Theme.wideSpace
                        }
                    }
                    GroupFooter {
                        hint: QT_TRANSLATE_NOOP("Kelvane", "Ein Klick wirkt ab sofort am Eingang: Was ab dem Klick ins Mikrofon kommt, spricht mit der neuen Stimme. Schon Gesprochenes bleibt bei der alten Stimme, auch wenn es noch nicht vorgelesen ist.")
                        explanation: QT_TRANSLATE_NOOP("Kelvane", "„Automatisch“: Die App erkennt selbst, wer spricht – über eingelernte Sprecherkarten, über das Bild (Sprecher über das Bild) oder Mann/Frau – und schaltet die Stimme dann selbst um.\n\nEine Karte anklicken legt den Redner von Hand fest, bis du wieder „Automatisch“ wählst. Dasselbe geht in der Admin-Seite, am iPhone und über Vuvezivir.\n\nEin Klick bis 1,5 s nach Satzanfang zählt noch für diesen Satz (man klickt meist, sobald jemand anfängt). Bleistift oder Rechtsklick: Name, Bild, Farbe, Stimme und ob die Karte in der Leiste steht.")
                        Layout.fillWidth: true
                    }
                    EnrolmentSection {
                        sample: page.pageModel.sample
                    }
                    CloneSection {
                        sample: page.pageModel.sample
                        pageModel: page.pageModel
                    }
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }

    Loader {
        active: page.pageModel.editor !== null
        sourceComponent: SpeakerEditor {
            editor: page.pageModel.editor // qmllint disable unqualified
            pageModel: page.pageModel // qmllint disable unqualified
        }
    }

    Dialog {
        id: cloneQuestion
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        modal: true
        visible: page.pageModel.cloneDeleteName !== ""
        title: qsTranslate("Kelvane", "Klon bei ElevenLabs endgültig löschen?")
        onRejected: page.pageModel.cloneDeleteCancel()
        contentItem: Label {
            text: qsTranslate("Kelvane", "Das lässt sich nicht rückgängig machen. Ist er der Karte zugewiesen, spricht danach die Standardstimme.")
            wrapMode: Text.WordWrap
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                text: qsTranslate("Kelvane", "Klon löschen")
                palette.buttonText: Theme.red
                onClicked: page.pageModel.cloneDeleteConfirm()
            }
            Button {
                text: qsTranslate("Kelvane", "Abbrechen")
                onClicked: page.pageModel.cloneDeleteCancel()
            }
        }
    }
}
