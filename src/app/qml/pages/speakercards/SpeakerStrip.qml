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
        readonly property int columns: Math.max(1, Math.floor((strip.width + 10) / 142))
        readonly property real tileWidth: Math.min(190, (strip.width - (columns - 1) * 10) / columns)
        Layout.fillWidth: true
        Layout.topMargin: Theme.tightSpace
        Layout.bottomMargin: Theme.tightSpace
        implicitHeight: raster.implicitHeight
        // A flow, not a grid layout: its tiles come and go with the cards, in the model's order.
        Flow {
            id: raster
            objectName: "kachelRaster"
            width: frame.columns * frame.tileWidth + (frame.columns - 1) * 10
            x: (frame.width - width) / 2
            spacing: Theme.mediumSpace
            Repeater {
                model: strip.pageModel.tiles
                delegate: SpeakerTile {
                    required property var record
                    entry: record
                    width: frame.tileWidth // qmllint disable unqualified
                    onPicked: function(mode) { strip.pageModel.toggle(mode) } // qmllint disable unqualified
                    onEdit: function(mode) { strip.pageModel.edit(mode) } // qmllint disable unqualified
                    onMenu: function(mode) { cardsMenu.open(mode) } // qmllint disable unqualified
                }
            }
            CreateTile {
                objectName: "anlegenKachel"
                cardCount: strip.pageModel.cardsCount
                width: frame.tileWidth
                onCreateRequested: strip.pageModel.createTile()
            }
        }
    }
    // One context menu for all card tiles, made once instead of one per tile.
    Menu {
        id: cardsMenu
        property string mode
        function open(m) {
            mode = m
            popup()
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Bearbeiten …")
            onTriggered: strip.pageModel.edit(cardsMenu.mode)
        }
        MenuItem {
            text: qsTranslate("Kelvane", "Aus der Leiste nehmen")
            onTriggered: strip.pageModel.visibleSet(cardsMenu.mode, false)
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
        visible: strip.pageModel.switchError !== "" || strip.pageModel.switchHint !== ""
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Symbol {
            name: strip.pageModel.switchError !== "" ? "exclamationmark.triangle.fill" : "arrow.triangle.swap"
            tone: strip.pageModel.switchError !== "" ? "red" : "secondary"
            size: Theme.inlineSymbol
        }
        Label {
            objectName: "umschaltZeile"
            text: strip.pageModel.switchError !== "" ? strip.pageModel.switchError : strip.pageModel.switchHint
            textFormat: Text.PlainText
            color: strip.pageModel.switchError !== "" ? Theme.red : Theme.colour("secondary", palette)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
