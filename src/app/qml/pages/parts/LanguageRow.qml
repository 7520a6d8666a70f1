import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One language of "Sprachen live": readers and listeners, text and voice state, the lane's
// meter and the headphone button.
ColumnLayout {
    id: zeile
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
            text: zeile.row.name
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Symbol { name: "text.alignleft"; tone: "secondary"; groesse: Theme.listSymbol }
        Label {
            text: zeile.row.readers
            HoverHandler { id: readHover }
            ToolTip.visible: readHover.hovered
            ToolTip.text: qsTranslate("Kelvane", "Handys, die lesen")
        }
        Symbol { name: "headphones"; tone: "secondary"; groesse: Theme.listSymbol }
        Label {
            text: zeile.row.listeners
            horizontalAlignment: Text.AlignRight
            Layout.minimumWidth: Theme.listenersWidth
            HoverHandler { id: listenHover }
            ToolTip.visible: listenHover.hovered
            ToolTip.text: zeile.row.listenersHelp
        }
    }
    Label {
        visible: zeile.row.textState !== ""
        text: zeile.row.textState
        font.pixelSize: Theme.smallFont
        color: Theme.colour(zeile.row.textStateTone, palette)
    }
    Label {
        visible: zeile.row.translation !== ""
        text: zeile.row.translation
        font.pixelSize: Theme.smallFont
        color: Theme.colour("secondary", palette)
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    RowLayout {
        visible: zeile.row.voiceBlock
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
        ColumnLayout {
            spacing: Theme.hairSpace
            Label {
                text: zeile.row.costLine
                font.pixelSize: Theme.smallFont
                color: Theme.colour(zeile.row.costTone, palette)
                elide: Text.ElideRight
            }
            Label {
                visible: zeile.row.voiceState !== ""
                text: zeile.row.voiceState
                font.pixelSize: zeile.row.voiceStateStrong ? Theme.bodyFont : Theme.smallFont
                font.weight: zeile.row.voiceStateStrong ? Font.DemiBold : Font.Normal
                color: Theme.colour(zeile.row.voiceStateTone, palette)
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Level {
            visible: zeile.row.meter
            implicitWidth: Theme.meterWidth
            lesen: function () { return zeile.status.laneMeter(zeile.row.code) }
        }
        ToolButton {
            icon.source: Theme.symbol(zeile.row.listeningHere ? "headphones.circle.fill" : "headphones",
                                      palette.buttonText.toString())
            enabled: zeile.row.headphonesEnabled
            onClicked: zeile.status.toggleListening(zeile.row.code)
            Accessible.name: zeile.row.headphonesLabel
            ToolTip.visible: hovered
            ToolTip.text: zeile.row.headphonesHelp
        }
    }
}
