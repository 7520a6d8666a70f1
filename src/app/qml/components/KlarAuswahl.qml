import QtQuick
import QtQuick.Controls

// A picker over entries {text, tag} whose texts come from devices, sources and peers: they are
// shown as plain text, in the field and in the list.
ComboBox {
    id: auswahl
    textRole: "text"
    valueRole: "tag"
    delegate: ItemDelegate {
        id: eintrag
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: auswahl.highlightedIndex === eintrag.index // qmllint disable unqualified
        contentItem: Label {
            text: eintrag.modelData.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }
    contentItem: Label {
        leftPadding: 8
        rightPadding: auswahl.indicator ? auswahl.indicator.width + 4 : 4
        text: auswahl.currentIndex >= 0 ? auswahl.displayText : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
