import QtQuick
import QtQuick.Layouts
import Kelvane

// The footer under a group of settings: a hint line and, when given, a help button.
RowLayout {
    id: fuss
    property string hinweis
    property string hilfe
    spacing: Theme.space

    Text {
        visible: fuss.hinweis.length > 0
        text: qsTranslate("Kelvane", fuss.hinweis)
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.smallFont
        color: Theme.text(palette, Theme.hintShare)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
    HelpButton {
        visible: fuss.hilfe.length > 0
        explanation: fuss.hilfe
        Layout.alignment: Qt.AlignTop
    }
}
