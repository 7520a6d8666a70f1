import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The log: the lines of `lines` (the model's log), narrowed to a level and a search text,
// newest at the bottom.
ColumnLayout {
    id: logView
    required property QtObject lines
    spacing: 0
    implicitWidth: Theme.logMinimumWidth
    implicitHeight: Theme.logMinimumHeight
    property alias filter: filtered

    LogFilterModel {
        id: filtered
        lines: logView.lines
        level: levelTabs.currentIndex >= 0 ? levels[levelTabs.currentIndex] : "Alle"
        search: searchText.text
        // The list follows new lines by watching the number that pass.
        onCountChanged: if (count > 0) rowList.positionViewAtEnd()
    }

    RowLayout {
        spacing: Theme.wideSpace
        Layout.margins: Theme.wideSpace
        Layout.fillWidth: true
        TabBar {
            id: levelTabs
            objectName: "logStufe"
            Layout.maximumWidth: Theme.pickerMaximumWidth
            Repeater {
                model: filtered.levelTitles
                TabButton {
                    required property string modelData
                    text: modelData
                    width: implicitWidth
                }
            }
        }
        TextField {
            id: searchText
            objectName: "logSuche"
            placeholderText: qsTranslate("Kelvane", "Suchen")
            Layout.preferredWidth: Theme.logSearchWidth
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "logZahl"
            text: filtered.countText
            opacity: Theme.hintShare
        }
    }
    Rectangle { height: Theme.line; color: palette.mid; Layout.fillWidth: true }
    ListView {
        id: rowList
        objectName: "logListe"
        model: filtered
        clip: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.vertical: ScrollBar {}
        // Qt 6.4's qmllint takes the view's ids for unknown names inside a delegate with required
        // properties (6.5 knows them with ComponentBehavior: Bound).
        delegate: RowLayout {
            id: row
            // {t, level, message}
            required property var record
            width: ListView.view.width
            spacing: Theme.mediumSpace
            Label {
                text: filtered.timeText(row.record.t) // qmllint disable unqualified
                font.family: "monospace"
                opacity: Theme.hintShare
                Layout.leftMargin: Theme.wideSpace
                Layout.alignment: Qt.AlignTop
            }
            Image {
                readonly property string recordLevel: row.record.level
                source: recordLevel === "error" ? Theme.symbol("xmark.octagon", Theme.logError)
                      : recordLevel === "warning" ? Theme.symbol("exclamationmark.triangle", Theme.logWarning)
                      : Theme.symbol("info.circle", Theme.logInfo)
                sourceSize.width: Theme.inlineSymbol * Theme.symbolScale
                sourceSize.height: Theme.inlineSymbol * Theme.symbolScale
                Layout.preferredWidth: Theme.inlineSymbol
                Layout.preferredHeight: Theme.inlineSymbol
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: Theme.hairSpace
            }
            TextEdit {
                text: row.record.message
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: palette.windowText
                Layout.fillWidth: true
                Layout.rightMargin: Theme.wideSpace
            }
        }
    }
}
