import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The bar's content: the tiles (automatic, the cards in the bar, man, woman, a new card), the
// cards taken out of the bar, and the notice of the last switch or its error.
ColumnLayout {
    id: leiste
    required property SprecherkartenPageModel seite
    spacing: Theme.mediumSpace

    Item {
        id: rahmen
        readonly property int spalten: Math.max(1, Math.floor((leiste.width + 10) / 142))
        readonly property real kachelBreite: Math.min(190, (leiste.width - (spalten - 1) * 10) / spalten)
        Layout.fillWidth: true
        Layout.topMargin: Theme.tightSpace
        Layout.bottomMargin: Theme.tightSpace
        implicitHeight: raster.implicitHeight
        // A flow, not a grid layout: its tiles come and go with the cards, in the model's order.
        Flow {
            id: raster
            objectName: "kachelRaster"
            width: rahmen.spalten * rahmen.kachelBreite + (rahmen.spalten - 1) * 10
            x: (rahmen.width - width) / 2
            spacing: Theme.mediumSpace
            Repeater {
                model: leiste.seite.kacheln
                delegate: SprecherKachel {
                    required property var kachel
                    daten: kachel
                    width: rahmen.kachelBreite // qmllint disable unqualified
                    onGewaehlt: function(modus) { leiste.seite.umschalten(modus) } // qmllint disable unqualified
                    onBearbeiten: function(modus) { leiste.seite.bearbeiten(modus) } // qmllint disable unqualified
                    onMenue: function(modus) { kartenMenue.oeffnen(modus) } // qmllint disable unqualified
                }
            }
            AnlegenKachel {
                objectName: "anlegenKachel"
                anzahl: leiste.seite.kartenAnzahl
                width: rahmen.kachelBreite
                onAngeklickt: leiste.seite.anlegen()
            }
        }
    }
    // One context menu for all card tiles, made once instead of one per tile.
    Menu {
        id: kartenMenue
        property string modus
        function oeffnen(m) {
            modus = m
            popup()
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Bearbeiten …")
            onTriggered: leiste.seite.bearbeiten(kartenMenue.modus)
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Aus der Leiste nehmen")
            onTriggered: leiste.seite.sichtbarSetzen(kartenMenue.modus, false)
        }
    }
    Flow {
        visible: leiste.seite.ausgeblendet.length > 0
        spacing: Theme.space
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Ausgeblendet:")
            color: Theme.farbe("secondary", palette)
            // As high as the buttons beside it, its text in their middle.
            height: zeigenMass.implicitHeight
            verticalAlignment: Text.AlignVCenter
            Button { id: zeigenMass; visible: false; text: "M" }
        }
        Repeater {
            id: zeigen
            model: leiste.seite.ausgeblendet
            delegate: Button {
                required property var modelData
                text: modelData.name
                icon.source: Theme.symbol("eye.slash", palette.buttonText.toString())
                icon.width: Theme.inlineSymbol
                icon.height: Theme.inlineSymbol
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("Kelvane", "Wieder in der Leiste zeigen")
                onClicked: leiste.seite.sichtbarSetzen(modelData.id, true) // qmllint disable unqualified
            }
        }
    }
    RowLayout {
        visible: leiste.seite.umschaltFehler !== "" || leiste.seite.umschaltHinweis !== ""
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Symbol {
            name: leiste.seite.umschaltFehler !== "" ? "exclamationmark.triangle.fill" : "arrow.triangle.swap"
            farbton: leiste.seite.umschaltFehler !== "" ? "red" : "secondary"
            groesse: Theme.inlineSymbol
        }
        Label {
            objectName: "umschaltZeile"
            text: leiste.seite.umschaltFehler !== "" ? leiste.seite.umschaltFehler : leiste.seite.umschaltHinweis
            textFormat: Text.PlainText
            color: leiste.seite.umschaltFehler !== "" ? Theme.red : Theme.farbe("secondary", palette)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
