import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The interface-language group: German, English or the system's language, and the restart
// that makes a new choice take effect.
ColumnLayout {
    id: gruppe
    spacing: 8

    Label {
        text: qsTranslate("Kelvane", "Allgemein")
        font.bold: true
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: inhalt.implicitHeight + 20
        radius: 10
        color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.05)
        ColumnLayout {
            id: inhalt
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            RowLayout {
                spacing: 10
                SymbolKachel { symbol: "globe"; farbe: "#007aff"; groesse: 28 }
                Label { text: qsTranslate("Kelvane", "Sprache") }
                ComboBox {
                    objectName: "appSprache"
                    model: sprache.labels
                    currentIndex: sprache.rawValues.indexOf(sprache.wahl)
                    onActivated: function(index) { sprache.wahl = sprache.rawValues[index] }
                    Layout.maximumWidth: 320
                    Layout.preferredWidth: 220
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                visible: sprache.hinweisSichtbar
                spacing: 8
                Image {
                    source: shell.symbol("arrow.clockwise.circle", "808080")
                    sourceSize: Qt.size(28, 28)
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                }
                Label { text: qsTranslate("Kelvane", "Wirkt nach einem Neustart der App."); opacity: 0.6 }
                Item { Layout.fillWidth: true }
                Button {
                    text: qsTranslate("Kelvane", "Jetzt neu starten")
                    onClicked: sprache.neustartFragen = true
                }
            }
        }
    }
    GruppenFuss {
        hinweis: QT_TRANSLATE_NOOP("Kelvane", "Gilt nur für diese App. Die Seite für die Handys der Besucher richtet sich weiter nach deren Sprache.")
        Layout.fillWidth: true
    }

    Dialog {
        id: neustart
        objectName: "neustartDialog"
        title: qsTranslate("Kelvane", "App jetzt neu starten?")
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 420
        visible: sprache.neustartFragen
        onClosed: sprache.neustartFragen = false
        Label {
            width: parent.width
            text: sprache.dialogText
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            Button {
                text: qsTranslate("Kelvane", "Jetzt neu starten")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTranslate("Kelvane", "Später")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: sprache.neuStarten()
    }
}
