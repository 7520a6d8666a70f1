import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane 1.0

// The log: the model's lines, narrowed to a level and a search text, newest at the bottom.
ColumnLayout {
    id: logView
    spacing: 0
    implicitWidth: 520
    implicitHeight: 360
    property alias filter: gefiltert

    LogFilterModel {
        id: gefiltert
        lines: appModel.logLines
        level: stufe.currentIndex >= 0 ? levels[stufe.currentIndex] : "Alle"
        search: suche.text
        // The list follows new lines by watching the number that pass.
        onCountChanged: if (count > 0) liste.positionViewAtEnd()
    }

    RowLayout {
        spacing: 12
        Layout.margins: 12
        Layout.fillWidth: true
        TabBar {
            id: stufe
            objectName: "logStufe"
            Layout.maximumWidth: 320
            Repeater {
                model: gefiltert.levelTitles
                TabButton { text: modelData; width: implicitWidth }
            }
        }
        TextField {
            id: suche
            objectName: "logSuche"
            placeholderText: qsTranslate("Kelvane", "Suchen")
            Layout.preferredWidth: 180
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "logZahl"
            text: gefiltert.countText
            opacity: 0.6
        }
    }
    Rectangle { height: 1; color: palette.mid; Layout.fillWidth: true }
    ListView {
        id: liste
        objectName: "logListe"
        model: gefiltert
        clip: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.vertical: ScrollBar {}
        delegate: RowLayout {
            width: ListView.view.width
            spacing: 10
            Label {
                text: gefiltert.timeText(record.t)
                font.family: "monospace"
                opacity: 0.6
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignTop
            }
            Image {
                readonly property string stufe: record.level
                source: stufe === "error" ? shell.symbol("xmark.octagon", "ff3b30")
                      : stufe === "warning" ? shell.symbol("exclamationmark.triangle", "e6b800")
                      : shell.symbol("info.circle", "8e8e93")
                sourceSize: Qt.size(28, 28)
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }
            TextEdit {
                text: record.message
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: palette.windowText
                Layout.fillWidth: true
                Layout.rightMargin: 12
            }
        }
    }
}
