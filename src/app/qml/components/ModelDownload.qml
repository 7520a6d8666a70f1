import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A model fetched by name, for the speech model and the translation model alike: the choice
// and its button, the bar while it loads and after, the line beside it, the error and a hint.
// `modelRow` is a page model's row: "options" (text, tag), "index", "running", "fraction", "bar",
// "text", "error", and where the row has them "loadable" (false: no button, the model is there
// or none is offered), "hint" (what the model itself reports) and "button" (the button's
// text for a download that stopped before its end). A single option is shown as text, not as
// a choice. The owner stores the pick (`picked`), starts the download (`fetchRequested`) and
// stops it (`cancelRequested`, offered while it runs); nothing here fetches by itself.
ColumnLayout {
    id: download
    required property var modelRow
    property string heading
    property string subheading
    property string buttonText: qsTranslate("Kelvane", "Herunterladen")
    // The keys a row may leave out, with their values then.
    readonly property var row: Object.assign({
        "options": [], "index": 0, "running": false, "fraction": 0, "bar": false,
        "text": "", "error": "", "loadable": true, "hint": "", "button": ""
    }, modelRow)
    readonly property bool selectable: row.options.length > 1
    signal picked(string tag)
    signal fetchRequested()
    signal cancelRequested()
    spacing: Theme.mediumSpace
    Layout.fillWidth: true

    FormRow {
        heading: download.heading
        subheading: download.subheading
        ClearChoice {
            objectName: "modellAuswahl"
            visible: download.selectable
            model: download.row.options
            currentIndex: download.row.index
            enabled: !download.row.running
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.pickerMaximumWidth
            onActivated: index => download.picked(download.row.options[index].tag)
        }
        Label {
            objectName: "modellName"
            visible: !download.selectable && download.row.options.length === 1
            text: download.row.options.length === 1 ? download.row.options[0].text : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Button {
            objectName: "modellLaden"
            visible: download.row.loadable && !download.row.running
            text: download.row.button !== "" ? download.row.button : download.buttonText
            onClicked: download.fetchRequested()
        }
        Button {
            objectName: "modellAbbrechen"
            visible: download.row.running
            text: qsTranslate("Kelvane", "Abbrechen")
            onClicked: download.cancelRequested()
        }
    }
    ProgressBar {
        objectName: "modellFortschritt"
        visible: download.row.bar
        from: 0
        to: 1
        value: download.row.fraction
        Layout.fillWidth: true
    }
    Label {
        objectName: "modellStand"
        visible: download.row.text !== ""
        text: download.row.text
        textFormat: Text.PlainText
        color: Theme.colour("secondary", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Notice {
        objectName: "modellFehler"
        visible: download.row.error !== ""
        symbol: "xmark.octagon.fill"
        tone: "red"
        text: download.row.error
    }
    Label {
        objectName: "modellHinweis"
        visible: download.row.hint !== ""
        text: download.row.hint
        textFormat: Text.PlainText
        font.pixelSize: Theme.smallFont
        color: Theme.colour("orange", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
