import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One language of "Sprachen live": readers and listeners, text and voice state, the lane's
// meter and the headphone button.
ColumnLayout {
    id: rowItem
    // A row of StatusPageModel.activeLanguages or idleLanguages: {code, name, readers, listeners,
    // listenersHelp, textState, textStateTone, translation, voiceBlock, costLine, costTone, voiceState,
    // voiceStateTone, voiceStateStrong, meter, listeningHere, headphonesEnabled, headphonesLabel,
    // headphonesHelp}.
    required property var row
    required property StatusPageModel status
    spacing: Theme.tightSpace

    RowLayout {
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Label {
            text: rowItem.row.name
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Symbol { name: "text.alignleft"; tone: "secondary"; size: Theme.listSymbol }
        Label {
            text: rowItem.row.readers
            HoverHandler { id: readHover }
            ToolTip.visible: readHover.hovered
            ToolTip.text: qsTranslate("Kelvane", "Handys, die lesen")
        }
        Symbol { name: "headphones"; tone: "secondary"; size: Theme.listSymbol }
        Label {
            text: rowItem.row.listeners
            horizontalAlignment: Text.AlignRight
            Layout.minimumWidth: Theme.listenersWidth
            HoverHandler { id: listenHover }
            ToolTip.visible: listenHover.hovered
            ToolTip.text: rowItem.row.listenersHelp
        }
    }
    Label {
        visible: rowItem.row.textState !== ""
        text: rowItem.row.textState
        font.pixelSize: Theme.smallFont
        color: Theme.colour(rowItem.row.textStateTone, palette)
    }
    Label {
        visible: rowItem.row.translation !== ""
        text: rowItem.row.translation
        font.pixelSize: Theme.smallFont
        color: Theme.colour("secondary", palette)
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    RowLayout {
        visible: rowItem.row.voiceBlock
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
        ColumnLayout {
            spacing: Theme.hairSpace
            Label {
                text: rowItem.row.costLine
                font.pixelSize: Theme.smallFont
                color: Theme.colour(rowItem.row.costTone, palette)
                elide: Text.ElideRight
            }
            Label {
                visible: rowItem.row.voiceState !== ""
                text: rowItem.row.voiceState
                font.pixelSize: rowItem.row.voiceStateStrong ? Theme.bodyFont : Theme.smallFont
                font.weight: rowItem.row.voiceStateStrong ? Font.DemiBold : Font.Normal
                color: Theme.colour(rowItem.row.voiceStateTone, palette)
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Level {
            visible: rowItem.row.meter
            implicitWidth: Theme.meterWidth
            reader: function () { return rowItem.status.laneMeter(rowItem.row.code) }
        }
        ToolButton {
            icon.source: Theme.symbol(rowItem.row.listeningHere ? "headphones.circle.fill" : "headphones",
                                      palette.buttonText.toString())
            enabled: rowItem.row.headphonesEnabled
            onClicked: rowItem.status.toggleListening(rowItem.row.code)
            Accessible.name: rowItem.row.headphonesLabel
            ToolTip.visible: hovered
            ToolTip.text: rowItem.row.headphonesHelp
        }
    }
}
