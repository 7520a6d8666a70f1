import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One recognized sentence: its text, the translation in the control language and the delay.
RowLayout {
    id: zeile
    // A row of LivePageModel.rows: {source, translation, translationKind, translationTone, delay,
    // delayKind, delayTone, delayTooltip}.
    required property var row
    spacing: Theme.wideSpace

    TextEdit {
        text: zeile.row.source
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
            visible: zeile.row.translationKind === "failed" || zeile.row.translationKind === "untranslated"
            name: "exclamationmark.triangle"
            tone: "orange"
            groesse: Theme.inlineSymbol
        }
        TextEdit {
            text: zeile.row.translation
            readOnly: true
            selectByMouse: zeile.row.translationKind === "text" || zeile.row.translationKind === "untranslated"
            wrapMode: TextEdit.Wrap
            color: Theme.colour(zeile.row.translationTone, palette)
            Layout.fillWidth: true
        }
    }
    Item {
        Layout.preferredWidth: zeile.row.delayKind === "untranslated" ? Math.max(Theme.delayWidth, mark.implicitWidth)
                                                                       : Theme.delayWidth
        Layout.preferredHeight: badge.implicitHeight
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Theme.hairSpace
        Rectangle {
            id: badge
            visible: zeile.row.delayKind === "badge"
            anchors.right: parent.right
            implicitWidth: zahl.implicitWidth + 12
            implicitHeight: zahl.implicitHeight + 4
            radius: height / 2
            color: Theme.toneFill(zeile.row.delayTone, palette, Theme.badgeShare)
            Label {
                id: zahl
                anchors.centerIn: parent
                text: zeile.row.delay
                font.pixelSize: Theme.smallFont
            }
            HoverHandler { id: badgeHover }
            ToolTip.visible: badgeHover.hovered
            ToolTip.text: zeile.row.delayTooltip
        }
        Symbol {
            visible: zeile.row.delayKind === "quote"
            anchors.right: parent.right
            name: "book.closed"
            tone: "secondary"
            groesse: Theme.inlineSymbol
            HoverHandler { id: quoteHover }
            ToolTip.visible: quoteHover.hovered
            ToolTip.text: zeile.row.delayTooltip
        }
        Label {
            visible: zeile.row.delayKind === "none"
            anchors.right: parent.right
            text: zeile.row.delay
            color: Theme.colour("tertiary", palette)
        }
        // The test translator's text: a mark where a delay badge would call it a translation.
        Label {
            id: mark
            visible: zeile.row.delayKind === "untranslated"
            anchors.right: parent.right
            text: zeile.row.delay
            color: Theme.colour(zeile.row.delayTone, palette)
            font.pixelSize: Theme.smallFont
            font.bold: true
            HoverHandler { id: markHover }
            ToolTip.visible: markHover.hovered
            ToolTip.text: zeile.row.delayTooltip
        }
    }
}
