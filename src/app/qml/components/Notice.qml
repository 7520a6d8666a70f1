import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A line with a symbol in a colour by meaning: a warning, an error, a confirmation.
RowLayout {
    id: meldung
    property string symbol: "exclamationmark.triangle.fill"
    property string tone: "orange"
    property string text
    property bool klein: false
    spacing: Theme.smallSpace
    Layout.fillWidth: true
    Symbol {
        name: meldung.symbol
        tone: meldung.tone
        groesse: Theme.inlineSymbol
        Layout.alignment: Qt.AlignTop
    }
    Label {
        text: meldung.text
        textFormat: Text.PlainText
        color: Theme.colour(meldung.tone, palette)
        font.pixelSize: meldung.klein ? Theme.smallFont : Theme.bodyFont
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
