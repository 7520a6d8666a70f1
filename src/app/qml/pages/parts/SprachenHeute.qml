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
                required property var modelData
                objectName: "sprache-" + modelData.code
                width: Theme.dayLanguageWidth
                checked: modelData.offered
                text: modelData.name + (modelData.source ? " · " + qsTranslate("Kelvane", "Predigtsprache") : "")
                ToolTip.visible: hovered && modelData.englishName !== ""
                ToolTip.text: modelData.englishName + " (" + modelData.code + ")"
                onToggled: karte.sprachen.setOffered(modelData.code, checked)
            }
        }
    }
}
