import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The setup assistant: welcome, network, password, other apps, this app's keys, summary. It owns
// only the current step; every change goes through the embedded groups. "Fertig" and "Später"
// close it alike and mark the setup done.
ColumnLayout {
    id: assistent
    required property VerbindungenPageModel seite
    // The sheet checks the addresses itself: not over the status page, whose list does.
    property bool adressenPruefen: true
    readonly property var e: seite.einrichtung
    readonly property var konto: seite.konto
    readonly property bool netzwerkSchritt: e.schritt === 1
    onNetzwerkSchrittChanged: seite.netzwerkGezeigt(netzwerkSchritt, adressenPruefen)
    spacing: 0

    Component.onCompleted: { seite.einrichtungBegonnen(); seite.shown(true); seite.netzwerkGezeigt(netzwerkSchritt, adressenPruefen) }
    Component.onDestruction: { seite.netzwerkGezeigt(false, false); seite.shown(false) }
    Keys.onEscapePressed: if (assistent.e.spaeterDa) assistent.seite.einrichtungBeenden(false)
    Keys.onReturnPressed: primaer.clicked()

    RowLayout {
        spacing: Theme.wideSpace
        Layout.fillWidth: true
        Layout.margins: Theme.wideSpace
        Layout.leftMargin: Theme.sectionSpace
        Layout.rightMargin: Theme.sectionSpace
        RowLayout {
            objectName: "schrittAnzeige"
            spacing: Theme.smallSpace
            Layout.fillWidth: true
            Repeater {
                model: assistent.e.indikator
                delegate: ColumnLayout {
                    id: punkt
                    required property var modelData
                    spacing: Theme.tightSpace
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Accessible.name: modelData.zugang
                    Rectangle {
                        Layout.fillWidth: true
                        height: Theme.stepBar
                        radius: height / 2
                        color: punkt.modelData.erreicht ? palette.highlight : palette.mid
                    }
                    Label {
                        text: punkt.modelData.titel
                        font.pixelSize: Theme.tinyFont
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        color: punkt.modelData.aktuell ? palette.windowText : Theme.farbe("secondary", palette)
                    }
                }
            }
        }
        Button {
            visible: assistent.e.spaeterDa
            text: qsTranslate("Kelvane", "Später")
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Assistent schließen – später über Hilfe › Einrichtungsassistent …")
            onClicked: assistent.seite.einrichtungBeenden(false)
        }
    }
    Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        ColumnLayout {
            x: 24
            width: parent.width - 48
            spacing: Theme.largeSpace
            Item { Layout.preferredHeight: 8 }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label {
                    objectName: "schrittTitel"
                    text: assistent.e.titel
                    font.bold: true
                    font.pixelSize: Theme.serverTitleFont
                }
                Label {
                    visible: text !== ""
                    text: assistent.e.text
                    color: Theme.farbe("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item {
                visible: assistent.e.schritt === 0
                Layout.fillWidth: true
                implicitHeight: Theme.assistantPicture
                Schaubild {
                    anchors.fill: parent
                    visible: assistent.e.verbund
                    eigene: assistent.e.eigeneApp
                }
                Markenbild {
                    anchors.fill: parent
                    visible: !assistent.e.verbund
                    name: assistent.e.eigenerName
                    zusatz: assistent.e.zusatz
                }
            }
            ColumnLayout {
                visible: assistent.e.schritt === 1
                Layout.fillWidth: true
                spacing: Theme.wideSpace
                KelvaneGruppe {
                    Label {
                        visible: assistent.e.adressen.length === 0
                        text: qsTranslate("Kelvane", "Keine Netzwerkadresse")
                        color: Theme.farbe("secondary", palette)
                    }
                    Repeater {
                        model: assistent.e.adressen
                        delegate: RowLayout {
                            id: adresse
                            required property var modelData
                            Layout.fillWidth: true
                            Label { text: adresse.modelData.name; textFormat: Text.PlainText; color: Theme.farbe("secondary", palette) }
                            Item { Layout.fillWidth: true }
                            TextEdit {
                                text: adresse.modelData.ip
                                readOnly: true
                                selectByMouse: true
                                font.family: "monospace"
                                color: palette.windowText
                            }
                        }
                    }
                    Meldung {
                        visible: assistent.e.netzText !== ""
                        symbol: assistent.e.netzSymbol
                        farbton: assistent.e.netzFarbton
                        text: assistent.e.netzText
                    }
                }
                // Whether phones and apps reach this computer: the status page's address list.
                ColumnLayout {
                    objectName: "erreichbarkeit"
                    spacing: Theme.smallSpace
                    Layout.fillWidth: true
                    Label {
                        text: qsTranslate("Kelvane", "Erreichen Handys und Apps diesen Computer?")
                        font.bold: true
                    }
                    AdressListe {
                        status: StatusPageModel
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: !AppModel.serverRunning
                        text: qsTranslate("Kelvane", "Die Prüfung läuft, sobald der Server läuft.")
                        font.pixelSize: Theme.smallFont
                        color: Theme.farbe("secondary", palette)
                    }
                }
            }
            PasswortGruppe { seite: assistent.seite; mitTitel: false; visible: assistent.e.schritt === 2; Layout.fillWidth: true }
            AppsGruppe { seite: assistent.seite; mitTitel: false; visible: assistent.e.schritt === 3; Layout.fillWidth: true }
            DiensteGruppe { seite: assistent.seite; mitTitel: false; visible: assistent.e.schritt === 4 && !assistent.seite.kanzelfunk; Layout.fillWidth: true }
            // The product edition's own step: the account instead of keys.
            ColumnLayout {
                objectName: "kontoSchritt"
                visible: assistent.e.schritt === 4 && assistent.seite.kanzelfunk
                spacing: Theme.mediumSpace
                Layout.fillWidth: true
                RowLayout {
                    spacing: Theme.space
                    Symbol { name: assistent.konto.symbol; farbton: assistent.konto.farbton; groesse: Theme.standardSymbol }
                    Label { text: assistent.konto.zeile; textFormat: Text.PlainText }
                }
                Label {
                    text: qsTranslate("Kelvane", "Übersetzung und Stimmen laufen über das Konto deiner Gemeinde. Eigene API-Schlüssel brauchst du nicht.")
                    color: Theme.farbe("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    text: qsTranslate("Kelvane", "Kundenbereich öffnen …")
                    enabled: assistent.konto.angemeldet
                    onClicked: assistent.seite.kundenbereichOeffnen()
                }
            }
            ColumnLayout {
                visible: assistent.e.schritt === 5
                Layout.fillWidth: true
                spacing: Theme.roomySpace
                KelvaneGruppe {
                    objectName: "zusammenfassung"
                    Repeater {
                        model: assistent.e.punkte
                        delegate: ColumnLayout {
                            id: zeile
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Rectangle { visible: zeile.index > 0; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
                            RowLayout {
                                Layout.fillWidth: true
                                Symbol {
                                    name: zeile.modelData.ok ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
                                    farbton: zeile.modelData.ok ? "green" : "orange"
                                    groesse: Theme.inlineSymbol
                                }
                                Label { text: zeile.modelData.titel }
                                Item { Layout.fillWidth: true }
                                Label {
                                    text: zeile.modelData.text
                                    textFormat: Text.PlainText
                                    color: Theme.farbe("secondary", palette)
                                    horizontalAlignment: Text.AlignRight
                                    wrapMode: Text.Wrap
                                    Layout.maximumWidth: Theme.textMaximumWidth
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    Label {
                        text: assistent.e.hilfeText
                        color: palette.link
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: assistent.seite.oeffnen(assistent.e.hilfeLink)
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
    Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: Theme.wideSpace
        Layout.leftMargin: Theme.sectionSpace
        Layout.rightMargin: Theme.sectionSpace
        Button {
            visible: assistent.e.zurueckDa
            text: qsTranslate("Kelvane", "Zurück")
            onClicked: assistent.seite.schrittGehen(-1)
        }
        Item { Layout.fillWidth: true }
        Button {
            id: primaer
            objectName: "primaer"
            text: assistent.e.primaer
            highlighted: true
            onClicked: {
                if (assistent.e.schritt === 5) assistent.seite.einrichtungBeenden(true)
                else assistent.seite.schrittGehen(1)
            }
        }
    }

}
