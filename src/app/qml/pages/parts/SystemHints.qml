import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// What the system must provide: the hint that nothing is recognised, the hint that nothing is
// translated, what failed (a recording or store not written, an input without sound), the hint
// on the fallback recognizer and the voice checklist.
ColumnLayout {
    id: hints
    required property StatusPageModel status
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var noRecognition: status.noRecognition
    readonly property var noTranslation: status.noTranslation
    readonly property var oldRecognition: status.oldRecognition
    readonly property var checklist: status.checklist
    readonly property var failures: status.failures
    property bool expanded: false
    spacing: Theme.mediumSpace
    visible: noRecognition.shown || noTranslation.shown || failures.length > 0 || oldRecognition.shown
             || checklist.shown

    Rectangle {
        objectName: "keineErkennung"
        visible: hints.noRecognition.shown
        Layout.fillWidth: true
        implicitHeight: no.implicitHeight + 24
        radius: Theme.groupRadius
        color: Theme.toneFill("red", palette, Theme.alarmShare)
        RowLayout {
            id: no
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.mediumSpace
            Symbol { name: "exclamationmark.octagon.fill"; tone: "red"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label { text: hints.noRecognition.title || ""; font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Label {
                    text: hints.noRecognition.text || ""
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "zumSprachmodell"
                    visible: hints.noRecognition.toModel === true
                    text: qsTranslate("Kelvane", "Zum Sprachmodell")
                    onClicked: Navigation.openInput()
                }
            }
        }
    }

    Rectangle {
        objectName: "keineUebersetzung"
        visible: hints.noTranslation.shown
        Layout.fillWidth: true
        implicitHeight: without.implicitHeight + 24
        radius: Theme.groupRadius
        color: Theme.toneFill("orange", palette, Theme.bannerShare)
        RowLayout {
            id: without
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.mediumSpace
            Symbol { name: "exclamationmark.triangle.fill"; tone: "orange"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label { text: hints.noTranslation.title || ""; font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Label {
                    text: hints.noTranslation.text || ""
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
            }
        }
    }

    Rectangle {
        objectName: "fehlgeschlagen"
        visible: hints.failures.length > 0
        Layout.fillWidth: true
        implicitHeight: errorText.implicitHeight + 24
        radius: Theme.groupRadius
        color: Theme.toneFill("orange", palette, Theme.alarmShare)
        RowLayout {
            id: errorText
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.mediumSpace
            Symbol { name: "exclamationmark.triangle.fill"; tone: "orange"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label { text: qsTranslate("Kelvane", "Etwas ist fehlgeschlagen"); font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Repeater {
                    model: hints.failures
                    Label {
                        required property string modelData
                        text: modelData
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }

    Rectangle {
        visible: hints.oldRecognition.shown
        Layout.fillWidth: true
        implicitHeight: alt.implicitHeight + 24
        radius: Theme.groupRadius
        color: Theme.toneFill("orange", palette, Theme.bannerShare)
        RowLayout {
            id: alt
            anchors.fill: parent
            anchors.margins: Theme.wideSpace
            spacing: Theme.mediumSpace
            Symbol { name: "exclamationmark.triangle.fill"; tone: "orange"; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: Theme.tightSpace
                Layout.fillWidth: true
                Label { text: hints.oldRecognition.title || ""; font.bold: true }
                Label {
                    text: hints.oldRecognition.text || ""
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    ColumnLayout {
        visible: hints.checklist.shown
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        RowLayout {
            spacing: Theme.smallSpace
            Label { text: hints.expanded ? "▾" : "▸"; color: Theme.colour("secondary", palette) }
            Symbol {
                name: hints.checklist.complete ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
                tone: hints.checklist.complete ? "green" : "orange"
                size: Theme.inlineSymbol
            }
            Label { text: hints.checklist.text; font.weight: Font.Medium }
            Label {
                visible: hints.checklist.missing !== ""
                text: hints.checklist.missing
                color: Theme.colour("orange", palette)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            TapHandler { onTapped: hints.expanded = !hints.expanded }
        }
        ColumnLayout {
            visible: hints.expanded
            spacing: Theme.tightSpace
            Layout.topMargin: Theme.smallSpace
            Repeater {
                model: hints.expanded ? hints.status.checklistRows : null
                delegate: RowLayout {
                    id: checkRow
                    // {name, state, stateLabel, stateTone, engines, hint, hintTone}
                    required property var row
                    spacing: Theme.mediumSpace
                    Accessible.name: row.name + ", " + row.stateLabel
                    Symbol {
                        name: checkRow.row.state === "ok" ? "checkmark.circle.fill"
                              : checkRow.row.state === "missing" ? "exclamationmark.circle.fill" : "minus.circle"
                        tone: checkRow.row.stateTone
                        size: Theme.listSymbol
                    }
                    Label { text: checkRow.row.name; Layout.preferredWidth: Theme.checklistNameWidth; elide: Text.ElideRight }
                    Label {
                        text: checkRow.row.engines
                        font.pixelSize: Theme.smallFont
                        color: Theme.colour("secondary", palette)
                        Layout.preferredWidth: Theme.checklistEnginesWidth
                        elide: Text.ElideRight
                    }
                    Label {
                        text: checkRow.row.hint
                        font.pixelSize: Theme.smallFont
                        elide: Text.ElideRight
                        Layout.maximumWidth: Theme.textMaximumWidth
                        color: Theme.colour(checkRow.row.hintTone, palette)
                        HoverHandler { id: hintHover }
                        ToolTip.visible: hintHover.hovered
                        ToolTip.text: checkRow.row.hint
                    }
                }
            }
        }
        RowLayout {
            visible: hints.expanded
            spacing: Theme.space
            Button {
                text: qsTranslate("Kelvane", "Erneut prüfen")
                onClicked: hints.status.recheckVoices()
            }
            Label {
                text: qsTranslate("Kelvane", "Systemstimmen: espeak-ng-Sprachpakete installieren (Paket espeak-ng-data)")
                font.pixelSize: Theme.tinyFont
                color: Theme.colour("tertiary", palette)
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
    }
}
