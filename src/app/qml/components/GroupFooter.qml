import QtQuick
import QtQuick.Layouts
import Kelvane

// The footer under a group of settings: a hint line and, when given, a help button.
RowLayout {
    id: footerRow
    property string hint
    property string explanation
    spacing: Theme.space

    Text {
        visible: footerRow.hint.length > 0
        text: qsTranslate("Kelvane", footerRow.hint)
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.smallFont
        color: Theme.text(palette, Theme.hintShare)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
    HelpButton {
        visible: footerRow.explanation.length > 0
        explanation: footerRow.explanation
        Layout.alignment: Qt.AlignTop
    }
}
