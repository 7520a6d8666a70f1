import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// "Sprachen heute": which languages the phones are offered today, one check box each.
Card {
    id: card
    required property DayLanguagesModel dayLanguages
    gap: 8

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Sprachen heute")
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            text: card.dayLanguages.summary
            color: Theme.colour("secondary", palette)
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: Theme.colour("secondary", palette)
        text: qsTranslate("Kelvane", "Angebotene Sprachen wählen die Handys; übersetzt wird eine, sobald ein Handy sie liest.")
    }
    NotSaved {
        objectName: "sprachenNichtGespeichert"
        text: card.dayLanguages.failure
    }
    Flow {
        objectName: "sprachenHeute"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: card.dayLanguages.rows
            // The box keeps its own width inside an even cell: a right-to-left name would
            // otherwise be set at the far end of the cell, away from its box.
            delegate: Item {
                id: cell
                required property var modelData
                width: Theme.dayLanguageWidth
                height: box.implicitHeight
                CheckBox {
                    id: box
                    objectName: "sprache-" + cell.modelData.code
                    width: Math.min(implicitWidth, cell.width)
                    checked: cell.modelData.offered
                    text: cell.modelData.name + (cell.modelData.source ? " · " + qsTranslate("Kelvane", "Predigtsprache") : "")
                    ToolTip.visible: hovered && cell.modelData.englishName !== ""
                    ToolTip.text: cell.modelData.englishName + " (" + cell.modelData.code + ")"
                    onToggled: card.dayLanguages.setOffered(cell.modelData.code, box.checked) // qmllint disable unqualified
                }
            }
        }
    }
}
