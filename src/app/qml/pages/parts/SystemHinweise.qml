import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Farben.js" as F

// What the system must provide: the hint that nothing is recognised, the hint on the fallback
// recognizer and the voice checklist.
ColumnLayout {
    id: hinweise
    readonly property var status: appModel.statusPage
    property bool expanded: false
    spacing: 10
    visible: status.noRecognition.shown || status.oldRecognition.shown || status.checklist.shown

    Rectangle {
        objectName: "keineErkennung"
        visible: hinweise.status.noRecognition.shown
        Layout.fillWidth: true
        implicitHeight: keine.implicitHeight + 24
        radius: 10
        color: F.fuellung("red", palette, 0.14)
        RowLayout {
            id: keine
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            Symbol { name: "exclamationmark.octagon.fill"; ton: "red"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Label { text: hinweise.status.noRecognition.title || ""; font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Label {
                    text: hinweise.status.noRecognition.text || ""
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
            }
        }
    }

    Rectangle {
        visible: hinweise.status.oldRecognition.shown
        Layout.fillWidth: true
        implicitHeight: alt.implicitHeight + 24
        radius: 10
        color: F.fuellung("orange", palette, 0.12)
        RowLayout {
            id: alt
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            Symbol { name: "exclamationmark.triangle.fill"; ton: "orange"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Label { text: hinweise.status.oldRecognition.title || ""; font.bold: true }
                Label {
                    text: hinweise.status.oldRecognition.text || ""
                    color: F.farbe("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    ColumnLayout {
        visible: hinweise.status.checklist.shown
        spacing: 6
        Layout.fillWidth: true
        RowLayout {
            spacing: 6
            Label { text: hinweise.expanded ? "▾" : "▸"; color: F.farbe("secondary", palette) }
            Symbol {
                name: hinweise.status.checklist.complete ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
                ton: hinweise.status.checklist.complete ? "green" : "orange"
                groesse: 14
            }
            Label { text: hinweise.status.checklist.text; font.weight: Font.Medium }
            Label {
                visible: hinweise.status.checklist.missing !== ""
                text: hinweise.status.checklist.missing
                color: F.farbe("orange", palette)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            TapHandler { onTapped: hinweise.expanded = !hinweise.expanded }
        }
        ColumnLayout {
            visible: hinweise.expanded
            spacing: 4
            Layout.topMargin: 6
            Repeater {
                model: hinweise.expanded ? hinweise.status.checklistRows : null
                delegate: RowLayout {
                    required property var row
                    spacing: 10
                    Accessible.name: row.name + ", " + row.stateLabel
                    Symbol {
                        name: row.state === "ok" ? "checkmark.circle.fill"
                              : row.state === "missing" ? "exclamationmark.circle.fill" : "minus.circle"
                        ton: row.stateTon
                        groesse: 13
                    }
                    Label { text: row.name; Layout.preferredWidth: 140; elide: Text.ElideRight }
                    Label {
                        text: row.engines
                        font.pixelSize: 11
                        color: F.farbe("secondary", palette)
                        Layout.preferredWidth: 160
                        elide: Text.ElideRight
                    }
                    Label {
                        text: row.hint
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        Layout.maximumWidth: 320
                        color: F.farbe(row.hintTon, palette)
                        HoverHandler { id: hintHover }
                        ToolTip.visible: hintHover.hovered
                        ToolTip.text: row.hint
                    }
                }
            }
        }
        RowLayout {
            visible: hinweise.expanded
            spacing: 8
            Button {
                text: qsTranslate("Kelvane", "Erneut prüfen")
                onClicked: hinweise.status.recheckVoices()
            }
            Label {
                text: qsTranslate("Kelvane", "Systemstimmen: espeak-ng-Sprachpakete installieren (Paket espeak-ng-data)")
                font.pixelSize: 10
                color: F.farbe("tertiary", palette)
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
    }
}
