import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// "Sprachen heute": which languages the phones are offered today, one check box each.
Karte {
    id: karte
    required property DayLanguagesModel sprachen
    abstand: 8

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTranslate("Kelvane", "Sprachen heute")
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            text: karte.sprachen.summary
            color: Theme.farbe("secondary", palette)
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: Theme.farbe("secondary", palette)
        text: qsTranslate("Kelvane", "Angebotene Sprachen wählen die Handys; übersetzt wird eine, sobald ein Handy sie liest.")
    }
    Flow {
        objectName: "sprachenHeute"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: karte.sprachen.rows
            delegate: CheckBox {
                id: box
                required property var modelData
                objectName: "sprache-" + box.modelData.code
                width: Theme.dayLanguageWidth
                checked: box.modelData.offered
                text: box.modelData.name + (box.modelData.source ? " · " + qsTranslate("Kelvane", "Predigtsprache") : "")
                ToolTip.visible: hovered && box.modelData.englishName !== ""
                ToolTip.text: box.modelData.englishName + " (" + box.modelData.code + ")"
                onToggled: karte.sprachen.setOffered(box.modelData.code, box.checked) // qmllint disable unqualified
            }
        }
    }
}
