import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One recognized sentence: its text, the translation in the control language and the delay.
RowLayout {
    id: rowItem
    // A row of LivePageModel.rows: {source, translation, translationKind, translationTone, delay,
    // delayKind, delayTone, delayTooltip}.
    required property var row
    spacing: Theme.wideSpace

    TextEdit {
        text: rowItem.row.source
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: palette.windowText
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.topMargin: Theme.hairSpace
        Layout.bottomMargin: Theme.hairSpace
        Layout.alignment: Qt.AlignTop
    }
    RowLayout {
        spacing: Theme.tightSpace
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Theme.hairSpace
        Symbol {
            visible: rowItem.row.translationKind === "failed" || rowItem.row.translationKind === "untranslated"
            name: "exclamationmark.triangle"
            tone: "orange"
            size: Theme.inlineSymbol
        }
        TextEdit {
            text: rowItem.row.translation
            readOnly: true
            selectByMouse: rowItem.row.translationKind === "text" || rowItem.row.translationKind === "untranslated"
            wrapMode: TextEdit.Wrap
            color: Theme.colour(rowItem.row.translationTone, palette)
            Layout.fillWidth: true
        }
    }
    Item {
        Layout.preferredWidth: rowItem.row.delayKind === "untranslated" ? Math.max(Theme.delayWidth, mark.implicitWidth)
                                                                       : Theme.delayWidth
        Layout.preferredHeight: badge.implicitHeight
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Theme.hairSpace
        Rectangle {
            id: badge
            visible: rowItem.row.delayKind === "badge"
            anchors.right: parent.right
            implicitWidth: number.implicitWidth + 12
            implicitHeight: number.implicitHeight + 4
            radius: height / 2
            color: Theme.toneFill(rowItem.row.delayTone, palette, Theme.badgeShare)
            Label {
                id: number
                anchors.centerIn: parent
                text: rowItem.row.delay
                font.pixelSize: Theme.smallFont
            }
            HoverHandler { id: badgeHover }
            ToolTip.visible: badgeHover.hovered
            ToolTip.text: rowItem.row.delayTooltip
        }
        Symbol {
            visible: rowItem.row.delayKind === "quote"
            anchors.right: parent.right
            name: "book.closed"
            tone: "secondary"
            size: Theme.inlineSymbol
            HoverHandler { id: quoteHover }
            ToolTip.visible: quoteHover.hovered
            ToolTip.text: rowItem.row.delayTooltip
        }
        Label {
            visible: rowItem.row.delayKind === "none"
            anchors.right: parent.right
            text: rowItem.row.delay
            color: Theme.colour("tertiary", palette)
        }
        // The test translator's text: a mark where a delay badge would call it a translation.
        Label {
            id: mark
            visible: rowItem.row.delayKind === "untranslated"
            anchors.right: parent.right
            text: rowItem.row.delay
            color: Theme.colour(rowItem.row.delayTone, palette)
            font.pixelSize: Theme.smallFont
            font.bold: true
            HoverHandler { id: markHover }
            ToolTip.visible: markHover.hovered
            ToolTip.text: rowItem.row.delayTooltip
        }
    }
}
