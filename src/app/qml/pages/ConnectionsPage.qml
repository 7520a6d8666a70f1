import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "Verbindungen": by edition the app language (product edition) or the service keys
// (church edition), with the shared password, the sibling apps and Claude's access, the setup
// assistant and help, and the discovery switch under "Erweitert". While it shows, the model
// refreshes every 2 seconds.
Item {
    id: page
    objectName: "verbindungenPage"
    readonly property ConnectionsPageModel pageModel: ConnectionsPageModel
    readonly property var apps: pageModel.apps
    readonly property var footer: pageModel.footer
    readonly property var advanced: pageModel.advanced
    property bool advancedOpen: false

    Component.onCompleted: { pageModel.shown(true); pageModel.bonjourRead() }
    Component.onDestruction: pageModel.shown(false)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            x: 20
            width: Math.min(parent.width - 40, Theme.pageMaximumWidth)
            spacing: Theme.largerSpace
            Item { Layout.preferredHeight: 2 }
            RowLayout {
                spacing: Theme.wideSpace
                Layout.fillWidth: true
                SymbolTile { symbol: "link"; colour: Theme.green; size: Theme.cardTile }
                ColumnLayout {
                    spacing: Theme.hairSpace
                    Layout.fillWidth: true
                    Label {
                        text: qsTranslate("Kelvane", "Verbindungen")
                        font.bold: true
                        font.pixelSize: Theme.titleFont
                    }
                    Label {
                        text: page.pageModel.kanzelfunk
                              ? qsTranslate("Kelvane", "Sprache der App, Claude und verbundene Apps.")
                              : qsTranslate("Kelvane", "Gemeinsames Passwort, verbundene Apps, API-Schlüssel und Claude.")
                        color: Theme.colour("secondary", palette)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            // The product edition: the app's language first, no service keys.
            Loader {
                active: page.pageModel.kanzelfunk
                visible: active
                Layout.fillWidth: true
                sourceComponent: AppLanguageGroup { languageModel: AppLanguageModel }
            }
            PasswordGroup { pageModel: page.pageModel }
            AppsGroup { pageModel: page.pageModel; visible: page.apps.shown }
            ServiceKeysGroup { pageModel: page.pageModel; visible: !page.pageModel.kanzelfunk && page.pageModel.services.length > 0 }
            ClaudeGroup { pageModel: page.pageModel }
            RowLayout {
                spacing: Theme.largeSpace
                Button {
                    visible: page.footer.setupShown
                    text: qsTranslate("Kelvane", "Einrichtungsassistent …")
                    onClicked: page.pageModel.setupOpen()
                }
                Label {
                    text: qsTranslate("Kelvane", "Hilfe")
                    color: palette.link
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.pageModel.open(page.footer.helpLink)
                    }
                }
                Item { Layout.fillWidth: true }
            }
            ColumnLayout {
                objectName: "erweitert"
                spacing: Theme.smallSpace
                Layout.fillWidth: true
                RowLayout {
                    spacing: Theme.tightSpace
                    Symbol {
                        name: "chevron.right"
                        tone: "secondary"
                        size: Theme.smallSymbol
                        rotation: page.advancedOpen ? 90 : 0
                    }
                    Label { text: qsTranslate("Kelvane", "Erweitert") }
                    TapHandler { onTapped: page.advancedOpen = !page.advancedOpen }
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTranslate("Kelvane", "Erweitert")
                }
                Switch {
                    objectName: "bonjour"
                    visible: page.advancedOpen
                    Layout.topMargin: Theme.smallSpace
                    text: qsTranslate("Kelvane", "Bonjour (finden und gefunden werden)")
                    checked: page.advanced.bonjour
                    enabled: page.advanced.bonjourEnabled
                    onToggled: page.pageModel.bonjourSet(checked)
                }
                NotSaved {
                    objectName: "bonjourNichtGespeichert"
                    visible: page.advancedOpen && text !== ""
                    text: page.advanced.bonjourError
                }
                Label {
                    visible: page.advancedOpen
                    text: qsTranslate("Kelvane", "Ohne Bonjour finden sich die Apps nur über die Adresse von Hand (… neben der App). Kein Netzwerk-Scan, nicht im Gäste-Netz. Port 8765 ist tabu.")
                    font.pixelSize: Theme.smallFont
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
