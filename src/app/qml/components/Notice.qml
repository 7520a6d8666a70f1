import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A line with a symbol in a colour by meaning: a warning, an error, a confirmation.
RowLayout {
    id: notice
    property string symbol: "exclamationmark.triangle.fill"
    property string tone: "orange"
    property string text
    property bool klein: false
    spacing: Theme.smallSpace
    Layout.fillWidth: true
    Symbol {
        name: notice.symbol
        tone: notice.tone
        size: Theme.inlineSymbol
        Layout.alignment: Qt.AlignTop
    }
    Label {
        text: notice.text
        textFormat: Text.PlainText
        color: Theme.colour(notice.tone, palette)
        font.pixelSize: notice.klein ? Theme.smallFont : Theme.bodyFont
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
