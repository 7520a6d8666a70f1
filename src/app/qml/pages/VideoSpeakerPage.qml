import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "Sprecher über das Bild": the switch and the NDI picture, the crop that goes to the
// face detection and the analysis, and the state with the speaker, the last change and the
// costs. Mode, interval, cost limit and triggers are set in the admin.
Item {
    id: page
    objectName: "bildPage"
    readonly property VideoSpeakerPageModel pageModel: VideoSpeakerPageModel
    readonly property var picture: pageModel.picture
    readonly property var phase: pageModel.phase
    // The polls run only while the page is on screen in a shown window.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    onOnScreenChanged: pageModel.shown(onScreen)
    Component.onCompleted: pageModel.shown(onScreen)
    Component.onDestruction: pageModel.shown(false)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: Math.min(parent.width - 40, Theme.pageMaximumWidth + 100)
            x: 20
            spacing: Theme.largeSpace
            Item { Layout.preferredHeight: 4 }
            PageCard {
                info: Navigation.pageInfo("bild")
                Layout.fillWidth: true
            }

            Label { text: qsTranslate("Kelvane", "Bild"); font.bold: true }
            Card {
                objectName: "bildKarte"
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Stimme nach dem Bild wählen")
                    subheading: qsTranslate("Kelvane", "Erwartet der Text einen Wechsel, prüft die KI, wer das Mikro hält. Bilder werden nicht gespeichert.")
                    Item { Layout.fillWidth: true }
                    Switch {
                        objectName: "bildSchalter"
                        checked: page.picture.enabled
                        enabled: page.picture.engineReady
                        onToggled: page.pageModel.setEnabled(checked)
                    }
                }
                FormRow {
                    heading: qsTranslate("Kelvane", "Bild (NDI-Quelle)")
                    ClearChoice {
                        objectName: "bildQuelle"
                        model: page.picture.sources
                        currentIndex: page.picture.sourceIndex
                        enabled: page.picture.engineReady
                        Layout.fillWidth: true
                        Layout.maximumWidth: Theme.pickerMaximumWidth
                        onActivated: index => page.pageModel.setSource(page.picture.sources[index].tag)
                    }
                }
                FormRow {
                    Button {
                        objectName: "bildSuchen"
                        text: qsTranslate("Kelvane", "Neu suchen")
                        enabled: !page.picture.ndiSearching
                        onClicked: page.pageModel.ndiSearch()
                    }
                    BusyIndicator {
                        visible: page.picture.ndiSearching
                        running: visible
                        Layout.preferredWidth: Theme.busyIndicator
                        Layout.preferredHeight: Theme.busyIndicator
                    }
                }
                NotSaved {
                    objectName: "bildNichtGespeichert"
                    text: page.picture.error
                }
                GroupFooter {
                    hint: QT_TRANSLATE_NOOP("Kelvane", "Nahaufnahme oder Multiview, z. B. vom Multiview Sender.")
                    explanation: QT_TRANSLATE_NOOP("Kelvane", "Die App empfängt das Bild per NDI, unabhängig vom Ton-Eingang. Erwartet der Text einen Wechsel (Ankündigung, Bauchbinde, Gast spricht) oder sieht die App ein neues Gesicht, ist sie „scharf“: alle 0,2 s geht ein kleines Bild an die KI-Bildanalyse. Drei von vier Bildern „andere Person, Mikro am Mund“ schalten die Stimme ab dem nächsten Satz um. Sonst ist sie „ruhig“ und beobachtet nur am Computer, das kostet nichts. Bilder werden nie gespeichert. Strg+Z nimmt eine Änderung hier zurück.")
                    Layout.fillWidth: true
                }
            }

            Label { text: qsTranslate("Kelvane", "Ausschnitt"); font.bold: true }
            CropGroup {
                pageModel: page.pageModel
                Layout.fillWidth: true
            }

            Label { text: qsTranslate("Kelvane", "Zustand"); font.bold: true }
            PicturePhase {
                pageModel: page.pageModel
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
