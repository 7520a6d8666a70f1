import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The bar's content: the tiles (automatic, the cards in the bar, man, woman, a new card), the
// cards taken out of the bar, and the notice of the last switch or its error.
ColumnLayout {
    id: strip
    required property SpeakerCardsPageModel pageModel
    spacing: Theme.mediumSpace

    Item {
        id: frame
        readonly property int spalten: Math.max(1, Math.floor((strip.width + 10) / 142))
        readonly property real tileWidth: Math.min(190, (strip.width - (spalten - 1) * 10) / spalten)
        Layout.fillWidth: true
        Layout.topMargin: Theme.tightSpace
        Layout.bottomMargin: Theme.tightSpace
        implicitHeight: raster.implicitHeight
        // A flow, not a grid layout: its tiles come and go with the cards, in the model's order.
        Flow {
            id: raster
            objectName: "kachelRaster"
            width: frame.spalten * frame.tileWidth + (frame.spalten - 1) * 10
            x: (frame.width - width) / 2
            spacing: Theme.mediumSpace
            Repeater {
                model: strip.pageModel.tiles
                delegate: SpeakerTile {
                    required property var kachel
                    daten: kachel
                    width: frame.tileWidth // qmllint disable unqualified
                    onPicked: function(modus) { strip.pageModel.toggle(modus) } // qmllint disable unqualified
                    onEdit: function(modus) { strip.pageModel.edit(modus) } // qmllint disable unqualified
                    onMenu: function(modus) { cardsMenu.open(modus) } // qmllint disable unqualified
                }
            }
            CreateTile {
                objectName: "anlegenKachel"
                anzahl: strip.pageModel.cardsCount
                width: frame.tileWidth
                onAngeklickt: strip.pageModel.createTile()
            }
        }
    }
    // One context menu for all card tiles, made once instead of one per tile.
    Menu {
        id: cardsMenu
        property string modus
        function open(m) {
            modus = m
            popup()
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Bearbeiten …")
            onTriggered: strip.pageModel.edit(cardsMenu.modus)
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Aus der Leiste nehmen")
            onTriggered: strip.pageModel.visibleSet(cardsMenu.modus, false)
        }
    }
    Flow {
        visible: strip.pageModel.hiddenCards.length > 0
        spacing: Theme.space
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Ausgeblendet:")
            color: Theme.colour("secondary", palette)
            // As high as the buttons beside it, its text in their middle.
            height: showMass.implicitHeight
            verticalAlignment: Text.AlignVCenter
            Button { id: showMass; visible: false; text: "M" }
        }
        Repeater {
            id: shown
            model: strip.pageModel.hiddenCards
            delegate: Button {
                required property var modelData
                text: modelData.name
                icon.source: Theme.symbol("eye.slash", palette.buttonText.toString())
                icon.width: Theme.inlineSymbol
                icon.height: Theme.inlineSymbol
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("Kelvane", "Wieder in der Leiste zeigen")
                onClicked: strip.pageModel.visibleSet(modelData.id, true) // qmllint disable unqualified
            }
        }
    }
    RowLayout {
        visible: strip.pageModel.umschaltError !== "" || strip.pageModel.umschaltHint !== ""
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Symbol {
            name: strip.pageModel.umschaltError !== "" ? "exclamationmark.triangle.fill" : "arrow.triangle.swap"
            tone: strip.pageModel.umschaltError !== "" ? "red" : "secondary"
            size: Theme.inlineSymbol
        }
        Label {
            objectName: "umschaltZeile"
            text: strip.pageModel.umschaltError !== "" ? strip.pageModel.umschaltError : strip.pageModel.umschaltHint
            textFormat: Text.PlainText
            color: strip.pageModel.umschaltError !== "" ? Theme.red : Theme.colour("secondary", palette)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
