import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The account page: the state of the account connection with check, customer area and sign-out;
// the voice the account chose per language, with a picker where there is a choice; and how many
// account terms the local glossary holds. Everything comes from the account model, every control
// calls it.
Item {
    id: page
    objectName: "kontoPage"
    readonly property AccountView account: AppModel.account
    readonly property var status: account.status
    readonly property var glossary: account.glossary

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 48, Theme.pageMaximumWidth)
            x: 24
            y: 24
            spacing: Theme.sectionSpace

            // The account.
            KelvaneGroup {
                heading: qsTranslate("Kelvane", "Konto")
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Status")
                    Label {
                        objectName: "kontoStatus"
                        text: page.status.text
                        color: Theme.colour(page.status.tone, palette)
                    }
                }
                RowLayout {
                    spacing: Theme.space
                    Layout.fillWidth: true
                    Button {
                        objectName: "jetztPruefen"
                        // Without an account (the demonstration) there is nothing to check or open.
                        enabled: page.account.present
                        text: qsTranslate("Kelvane", "Jetzt prüfen")
                        onClicked: page.account.check()
                    }
                    Button {
                        objectName: "kundenbereich"
                        enabled: page.account.present
                        text: qsTranslate("Kelvane", "Kundenbereich öffnen …")
                        onClicked: page.account.customerArea()
                        ToolTip.visible: hovered
                        ToolTip.text: qsTranslate("Kelvane", "Öffnet den Kundenbereich im Browser – ohne Passwort, über diesen Computer angemeldet.")
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "abmelden"
                        enabled: page.account.present
                        text: qsTranslate("Kelvane", "Abmelden")
                        palette.buttonText: enabled ? Theme.red : Theme.colour("secondary", palette)
                        onClicked: page.account.signOut()
                    }
                }
            }

            // Voices.
            KelvaneGroup {
                heading: qsTranslate("Kelvane", "Stimmen")
                Layout.fillWidth: true
                Label {
                    objectName: "keineStimmen"
                    visible: page.account.noVoices
                    text: qsTranslate("Kelvane", "Noch keine Stimmen-Auswahl geladen.")
                    color: Theme.colour("secondary", palette)
                }
                Repeater {
                    model: page.account.voices
                    delegate: RowLayout {
                        id: voiceRow
                        required property var voice
                        spacing: Theme.wideSpace
                        Layout.fillWidth: true
                        Label {
                            objectName: "stimmSprache"
                            text: voiceRow.voice.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.preferredWidth: Theme.formLabelWidth
                        }
                        RowLayout {
                            spacing: Theme.smallSpace
                            Layout.fillWidth: true
                            Symbol {
                                visible: voiceRow.voice.clone
                                name: "person.wave.2.fill"
                                tone: "secondary"
                                size: Theme.inlineSymbol
                            }
                            ClearChoice {
                                objectName: "stimmWahl"
                                visible: voiceRow.voice.picker
                                model: voiceRow.voice.entries.map(function (e) { return {text: e.label, tag: e.tag} })
                                currentIndex: voiceRow.voice.chosen
                                implicitContentWidthPolicy: ComboBox.WidestText
                                onActivated: function (index) {
                                    var tag = voiceRow.voice.entries[index].tag
                                    // The picker shows the model's choice, not the click.
                                    currentIndex = Qt.binding(function () { return voiceRow.voice.chosen })
                                    page.account.voiceChoose(voiceRow.voice.language, tag)
                                }
                            }
                            Label {
                                visible: !voiceRow.voice.picker
                                text: voiceRow.voice.display
                                textFormat: Text.PlainText
                            }
                            Label {
                                visible: voiceRow.voice.onlineOnly
                                text: qsTranslate("Kelvane", "nur online")
                                font.pixelSize: Theme.smallFont
                                color: Theme.colour("secondary", palette)
                                HoverHandler { id: onlyOnlineHover }
                                ToolTip.visible: onlyOnlineHover.hovered
                                ToolTip.text: qsTranslate("Kelvane", "Diese Stimme erzeugt nur der Server (Übersetzung im Browser). Die App auf diesem Computer spricht diese Sprache mit der Stimme aus der Stimmen-Regie.")
                            }
                        }
                    }
                }
                Notice {
                    objectName: "stimmeFehler"
                    visible: page.account.voiceError !== ""
                    text: page.account.voiceError
                }
                NotSaved {
                    objectName: "kontoNichtGespeichert"
                    text: page.account.error
                }
                Button {
                    objectName: "stimmenVerwalten"
                    enabled: page.account.present
                    text: qsTranslate("Kelvane", "Stimmen im Konto verwalten …")
                    onClicked: page.account.manageVoices()
                }
            }
            Label {
                text: qsTranslate("Kelvane", "Die Stimme je Sprache gilt für „Online über das Konto“ ab dem nächsten Start; mitten in der Sendung wechselt ihr über die Sprecherkarten. Prediger-Stimmen (Stimmklon) werden nur im Konto angelegt – mit Einladung und Einwilligung.")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: -Theme.roomySpace
            }

            // Glossary.
            KelvaneGroup {
                heading: qsTranslate("Kelvane", "Glossar")
                Layout.fillWidth: true
                FormRow {
                    heading: qsTranslate("Kelvane", "Begriffe aus dem Konto")
                    Label { objectName: "glossarAnzahl"; text: page.glossary.count }
                }
                FormRow {
                    visible: page.glossary.showStandard
                    heading: qsTranslate("Kelvane", "davon Standard-Glossar")
                    Label { text: page.glossary.standard }
                }
                Button {
                    objectName: "glossarBearbeiten"
                    enabled: page.account.present
                    text: qsTranslate("Kelvane", "Glossar im Konto bearbeiten …")
                    onClicked: page.account.editGlossary()
                }
            }
            Label {
                text: qsTranslate("Kelvane", "Standard-Glossar und Begriffe der Gemeinde, je Zielsprache. Sie stehen im lokalen Glossar in der Gruppe „Konto“ und werden alle 15 Minuten abgeglichen. Die Übersetzung über das Konto nutzt sie auf dem Server.")
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: -Theme.roomySpace
            }
            Item { implicitHeight: 24 }
        }
    }
}
