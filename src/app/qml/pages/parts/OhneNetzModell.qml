import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// "Übersetzung ohne Netz": the on-device translator's models and, on the operator's go only,
// the download of the one offered, with its progress. Kept plain: a row of its own that a
// shared download row may take over.
ColumnLayout {
    id: modell
    required property StatusPageModel status
    // The model's map as a plain value: qmllint 6.4 finds no keys in QVariantMap.
    // The demo engine and an older status carry none of it: every key has its empty value.
    readonly property var info: Object.assign({
        "shown": false, "models": "", "canDownload": false, "running": false,
        "fraction": 0, "state": "", "problem": ""
    }, status.onDevice)
    visible: info.shown
    spacing: Theme.tightSpace

    Label {
        text: qsTranslate("Kelvane", "Übersetzung ohne Netz")
        font.weight: Font.DemiBold
    }
    Label {
        text: modell.info.models
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Button {
            visible: modell.info.canDownload
            text: qsTranslate("Kelvane", "Modell herunterladen")
            onClicked: modell.status.installTranslationModel()
        }
        ProgressBar {
            visible: modell.info.running
            value: modell.info.fraction
            Layout.fillWidth: true
        }
    }
    Label {
        visible: modell.info.state !== ""
        text: modell.info.state
        font.pixelSize: Theme.smallFont
        color: Theme.farbe("secondary", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        visible: modell.info.problem !== ""
        text: modell.info.problem
        font.pixelSize: Theme.smallFont
        color: Theme.farbe("orange", palette)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
