import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The speaker chips of the online-sending card: the automatic choices and the account's speaker
// cards, the active one marked; a reload of the cards and the editor in the account website.
ScrollView {
    id: rowItem
    objectName: "sprecherZeile"
    required property PlatformCardModel card
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AlwaysOff
    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth
    RowLayout {
        id: row
        spacing: Theme.space
        Repeater {
            model: rowItem.card.chips
            delegate: Button {
                id: button
                required property var chip
                objectName: "chip_" + button.chip.id
                enabled: button.chip.active
                flat: true
                leftPadding: Theme.mediumSpace
                rightPadding: Theme.mediumSpace
                topPadding: Theme.smallSpace
                bottomPadding: Theme.smallSpace
                Layout.minimumWidth: Theme.speakerChipWidth
                onClicked: rowItem.card.speakerChoose(button.chip.id) // qmllint disable unqualified
                ToolTip.visible: hovered && button.chip.help !== ""
                ToolTip.text: button.chip.help
                background: Rectangle {
                    radius: Theme.chipRadius
                    color: button.chip.chosen ? Qt.rgba(button.palette.highlight.r, button.palette.highlight.g, button.palette.highlight.b, 0.2) : Theme.text(button.palette, 0.08)
                    border.width: button.chip.chosen ? 1.5 : 0
                    border.color: button.palette.highlight
                }
                contentItem: ColumnLayout {
                    spacing: Theme.hairSpace
                    opacity: button.enabled ? 1 : 0.45
                    Label {
                        text: button.chip.name
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: button.chip.below
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", button.palette)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    RowLayout {
                        visible: button.chip.detail !== ""
                        spacing: Theme.tinySpace
                        Symbol { name: "text.bubble"; tone: "secondary"; size: Theme.smallSymbol }
                        Label {
                            text: button.chip.detail
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.tinyFont
                            color: Theme.colour("secondary", button.palette)
                        }
                    }
                }
            }
        }
        ToolButton {
            objectName: "sprecherNeuLaden"
            icon.source: Theme.symbol("arrow.clockwise", palette.buttonText.toString())
            onClicked: rowItem.card.speakersReload()
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Sprecherkarten neu laden")
        }
        Label {
            objectName: "imKontoBearbeiten"
            text: "<a href='k'>" + qsTranslate("Kelvane", "Im Konto bearbeiten") + "</a>"
            font.pixelSize: Theme.smallFont
            onLinkActivated: rowItem.card.inAccountEdit()
            HoverHandler { id: editHover }
            ToolTip.visible: editHover.hovered
            ToolTip.text: qsTranslate("Kelvane", "Tempo, Akzent und Begriffe der Karten ändert ihr im Konto im Browser.")
        }
    }
}
