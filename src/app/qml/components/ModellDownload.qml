import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A model fetched by name: the choice and its button, the bar while it loads and after, the
// line beside it and the error. `zeile` is a page model's row (modellZeileVariant): "optionen"
// (text, tag), "index", "laeuft", "anteil", "balken", "text", "fehler". The owner stores the pick
// (`gewaehlt`) and starts the download (`laden`); nothing here fetches by itself.
ColumnLayout {
    id: download
    required property var zeile
    property string titel
    property string untertitel
    property string knopf: qsTranslate("Kelvane", "Herunterladen")
    signal gewaehlt(string tag)
    signal laden()
    spacing: Theme.mediumSpace
    Layout.fillWidth: true

    FormZeile {
        titel: download.titel
        untertitel: download.untertitel
        KlarAuswahl {
            objectName: "modellAuswahl"
            model: download.zeile.optionen
            currentIndex: download.zeile.index
            enabled: !download.zeile.laeuft
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.pickerMaximumWidth
            onActivated: index => download.gewaehlt(download.zeile.optionen[index].tag)
        }
        Button {
            objectName: "modellLaden"
            text: download.knopf
            enabled: !download.zeile.laeuft
            onClicked: download.laden()
        }
    }
    ProgressBar {
        objectName: "modellFortschritt"
        visible: download.zeile.balken
        from: 0
        to: 1
        value: download.zeile.anteil
        Layout.fillWidth: true
    }
    Label {
        objectName: "modellStand"
        visible: download.zeile.text !== ""
        text: download.zeile.text
        textFormat: Text.PlainText
        color: Theme.farbe("secondary", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Meldung {
        objectName: "modellFehler"
        visible: download.zeile.fehler !== ""
        symbol: "xmark.octagon.fill"
        farbton: "red"
        text: download.zeile.fehler
    }
}
