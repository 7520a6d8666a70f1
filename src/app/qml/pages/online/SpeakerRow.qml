import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The speaker chips of the online-sending card: the automatic choices and the account's speaker
// cards, the active one marked; a reload of the cards and the editor in the account website.
ScrollView {
    id: zeile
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
            model: zeile.card.chips
            delegate: Button {
                id: knopf
                required property var chip
                objectName: "chip_" + knopf.chip.id
                enabled: knopf.chip.aktiv
                flat: true
                leftPadding: Theme.mediumSpace
                rightPadding: Theme.mediumSpace
                topPadding: Theme.smallSpace
                bottomPadding: Theme.smallSpace
                Layout.minimumWidth: Theme.speakerChipWidth
                onClicked: zeile.card.sprecherWaehlen(knopf.chip.id) // qmllint disable unqualified
                ToolTip.visible: hovered && knopf.chip.hilfe !== ""
                ToolTip.text: knopf.chip.hilfe
                background: Rectangle {
                    radius: Theme.chipRadius
                    color: knopf.chip.gewaehlt ? Qt.rgba(knopf.palette.highlight.r, knopf.palette.highlight.g, knopf.palette.highlight.b, 0.2) : Theme.text(knopf.palette, 0.08)
                    border.width: knopf.chip.gewaehlt ? 1.5 : 0
                    border.color: knopf.palette.highlight
                }
                contentItem: ColumnLayout {
                    spacing: Theme.hairSpace
                    opacity: knopf.enabled ? 1 : 0.45
                    Label {
                        text: knopf.chip.name
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: knopf.chip.unter
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", knopf.palette)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    RowLayout {
                        visible: knopf.chip.detail !== ""
                        spacing: Theme.tinySpace
                        Symbol { name: "text.bubble"; tone: "secondary"; groesse: Theme.smallSymbol }
                        Label {
                            text: knopf.chip.detail
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.tinyFont
                            color: Theme.colour("secondary", knopf.palette)
                        }
                    }
                }
            }
        }
        ToolButton {
            objectName: "sprecherNeuLaden"
            icon.source: Theme.symbol("arrow.clockwise", palette.buttonText.toString())
            onClicked: zeile.card.speakerNewLaden()
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Sprecherkarten neu laden")
        }
        Label {
            objectName: "imKontoBearbeiten"
            text: "<a href='k'>" + qsTranslate("Kelvane", "Im Konto bearbeiten") + "</a>"
            font.pixelSize: Theme.smallFont
            onLinkActivated: zeile.card.inAccountEdit()
            HoverHandler { id: editHover }
            ToolTip.visible: editHover.hovered
            ToolTip.text: qsTranslate("Kelvane", "Tempo, Akzent und Begriffe der Karten ändert ihr im Konto im Browser.")
        }
    }
}
