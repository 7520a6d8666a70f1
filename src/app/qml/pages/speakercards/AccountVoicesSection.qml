import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// "Stimmen im Konto": while the service goes out online, the account's speaker of the broadcast,
// the account's voice pages and a reload of its speakers.
KelvaneGroup {
    id: section
    required property AccountVoices accountVoices
    heading: qsTranslate("Kelvane", "Stimmen im Konto")
    footnote: qsTranslate("Kelvane", "Im Sendeweg Online spricht die Stimme, die ihr im Konto den Sprecherkarten gebt. Ein Klick gilt ab sofort; ohne laufende Sendung als Startsprecher.")

    Flow {
        id: raster
        readonly property int columns: Math.max(1, Math.floor((section.width - 14) / 160))
        readonly property real tileWidth: Math.min(220, (section.width - 24 - (columns - 1) * 10) / columns)
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
        Repeater {
            model: section.accountVoices.tiles
            delegate: Rectangle {
                id: tile
                required property var modelData
                readonly property color accent: palette.highlight
                width: raster.tileWidth // qmllint disable unqualified
                implicitHeight: texts.implicitHeight + 16
                radius: Theme.bannerRadius
                color: modelData.chosen ? Qt.rgba(accent.r, accent.g, accent.b, 0.2) : Theme.text(palette, 0.08)
                border.width: Theme.choiceBorder
                border.color: modelData.chosen ? accent : "transparent"
                ColumnLayout {
                    id: texts
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: Theme.mediumSpace
                    anchors.rightMargin: Theme.mediumSpace
                    spacing: Theme.hairSpace
                    Label {
                        text: tile.modelData.heading
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: tile.modelData.subheading !== ""
                        text: tile.modelData.subheading
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.accountVoices.choose(tile.modelData.id) // qmllint disable unqualified
                }
            }
        }
    }
    RowLayout {
        spacing: Theme.roomySpace
        Label {
            text: qsTranslate("Kelvane", "Im Konto bearbeiten")
            color: palette.link
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.accountVoices.accountEdit() }
        }
        Label {
            text: qsTranslate("Kelvane", "Stimme je Sprache im Konto")
            color: palette.link
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: section.accountVoices.voicePerLanguage() }
        }
        ToolButton {
            icon.source: Theme.symbol("arrow.clockwise", palette.windowText.toString())
            icon.width: Theme.inlineSymbol
            icon.height: Theme.inlineSymbol
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Sprecherkarten neu laden")
            onClicked: section.accountVoices.reload()
        }
        Item { Layout.fillWidth: true }
    }
}
