import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The interface-language group: German, English or the system's language, and the restart
// that makes a new choice take effect.
ColumnLayout {
    id: group
    required property AppLanguageModel languageModel
    // As a plain list: qmllint 6.4 knows no indexOf of a QStringList.
    readonly property var rawValues: languageModel.rawValues
    spacing: Theme.space

    Label {
        text: qsTranslate("Kelvane", "Allgemein")
        font.bold: true
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 20
        radius: Theme.groupRadius
        color: Theme.cardBackground(palette)
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.mediumSpace
            spacing: Theme.space
            RowLayout {
                spacing: Theme.mediumSpace
                SymbolTile { symbol: "globe"; colour: Theme.tile; size: Theme.groupTile }
                Label { text: qsTranslate("Kelvane", "Sprache") }
                ComboBox {
                    objectName: "appSprache"
                    model: group.languageModel.labels
                    currentIndex: group.rawValues.indexOf(group.languageModel.choice)
                    onActivated: function(index) { group.languageModel.choice = group.rawValues[index] }
                    Layout.maximumWidth: Theme.pickerMaximumWidth
                    Layout.preferredWidth: Theme.languagePickerWidth
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                visible: group.languageModel.hintVisible
                spacing: Theme.space
                Image {
                    source: Theme.symbol("arrow.clockwise.circle", Theme.fieldSymbol)
                    sourceSize.width: Theme.inlineSymbol * Theme.symbolScale
                    sourceSize.height: Theme.inlineSymbol * Theme.symbolScale
                    Layout.preferredWidth: Theme.inlineSymbol
                    Layout.preferredHeight: Theme.inlineSymbol
                }
                Label { text: qsTranslate("Kelvane", "Wirkt nach einem Neustart der App."); opacity: Theme.hintShare }
                Item { Layout.fillWidth: true }
                Button {
                    text: qsTranslate("Kelvane", "Jetzt neu starten")
                    onClicked: group.languageModel.restartAsk = true
                }
            }
        }
    }
    GroupFooter {
        hint: QT_TRANSLATE_NOOP("Kelvane", "Gilt nur für diese App. Die Seite für die Handys der Besucher richtet sich weiter nach deren Sprache.")
        Layout.fillWidth: true
    }

    Dialog {
        id: restart
        objectName: "neustartDialog"
        title: qsTranslate("Kelvane", "App jetzt neu starten?")
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Theme.sheetWidth
        visible: group.languageModel.restartAsk
        onClosed: group.languageModel.restartAsk = false
        Label {
            width: parent.width
            text: group.languageModel.dialogText
            wrapMode: Text.WordWrap
        }
        // The button roles belong to QPlatformDialogHelper, whose enumeration the type
        // information of Qt 6.4's DialogButtonBox leaves out.
        footer: DialogButtonBox {
            Button {
                text: qsTranslate("Kelvane", "Jetzt neu starten")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable type
            }
            Button {
                text: qsTranslate("Kelvane", "Später")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            }
        }
        onAccepted: group.languageModel.newStart()
    }
}
