import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A model fetched by name, for the speech model and the translation model alike: the choice
// and its button, the bar while it loads and after, the line beside it, the error and a hint.
// `zeile` is a page model's row: "optionen" (text, tag), "index", "laeuft", "anteil", "balken",
// "text", "fehler", and where the row has them "ladbar" (false: no button, the model is there
// or none is offered), "hinweis" (what the model itself reports) and "knopf" (the button's
// text for a download that stopped before its end). A single option is shown as text, not as
// a choice. The owner stores the pick (`picked`), starts the download (`fetchRequested`) and
// stops it (`cancelRequested`, offered while it runs); nothing here fetches by itself.
ColumnLayout {
    id: download
    required property var zeile
    property string heading
    property string subheading
    property string buttonText: qsTranslate("Kelvane", "Herunterladen")
    // The keys a row may leave out, with their values then.
    readonly property var row: Object.assign({
        "optionen": [], "index": 0, "laeuft": false, "anteil": 0, "balken": false,
        "text": "", "fehler": "", "ladbar": true, "hinweis": "", "knopf": ""
    }, zeile)
    readonly property bool selectable: row.optionen.length > 1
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
            model: download.row.optionen
            currentIndex: download.row.index
            enabled: !download.row.laeuft
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.pickerMaximumWidth
            onActivated: index => download.picked(download.row.optionen[index].tag)
        }
        Label {
            objectName: "modellName"
            visible: !download.selectable && download.row.optionen.length === 1
            text: download.row.optionen.length === 1 ? download.row.optionen[0].text : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Button {
            objectName: "modellLaden"
            visible: download.row.ladbar && !download.row.laeuft
            text: download.row.knopf !== "" ? download.row.knopf : download.buttonText
            onClicked: download.fetchRequested()
        }
        Button {
            objectName: "modellAbbrechen"
            visible: download.row.laeuft
            text: qsTranslate("Kelvane", "Abbrechen")
            onClicked: download.cancelRequested()
        }
    }
    ProgressBar {
        objectName: "modellFortschritt"
        visible: download.row.balken
        from: 0
        to: 1
        value: download.row.anteil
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
        visible: download.row.fehler !== ""
        symbol: "xmark.octagon.fill"
        tone: "red"
        text: download.row.fehler
    }
    Label {
        objectName: "modellHinweis"
        visible: download.row.hinweis !== ""
        text: download.row.hinweis
        textFormat: Text.PlainText
        font.pixelSize: Theme.smallFont
        color: Theme.colour("orange", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
