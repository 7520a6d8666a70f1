import QtQuick
import QtQuick.Layouts

// The footer under a group of settings: a hint line and, when given, a help button.
RowLayout {
    property string hinweis
    property string hilfe
    spacing: 8

    Text {
        visible: hinweis.length > 0
        text: qsTranslate("Kelvane", hinweis)
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.6)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
    HilfeKnopf {
        visible: hilfe.length > 0
        text: hilfe
        Layout.alignment: Qt.AlignTop
    }
}
