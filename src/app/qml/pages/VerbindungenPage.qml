import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "Verbindungen": the shared password, the sibling apps, the service keys and Claude's
// access, with the setup assistant and help below. While it shows, the model refreshes every
// 2 seconds.
Item {
    id: page
    objectName: "verbindungenPage"
    readonly property VerbindungenSeite seite: AppModel.verbindungenSeite
    readonly property var apps: seite.apps
    readonly property var fuss: seite.fuss

    Component.onCompleted: seite.shown(true)
    Component.onDestruction: seite.shown(false)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            x: 20
            width: Math.min(parent.width - 40, Theme.pageMaximumWidth)
            spacing: 18
            Item { Layout.preferredHeight: 2 }
            SeitenKarte {
                info: Navigation.pageInfo("verbindungen")
                Layout.fillWidth: true
            }
            PasswortGruppe { seite: page.seite }
            AppsGruppe { seite: page.seite; visible: page.apps.da }
            DiensteGruppe { seite: page.seite; visible: page.seite.dienste.length > 0 }
            ClaudeGruppe { seite: page.seite }
            RowLayout {
                spacing: 16
                Button {
                    visible: page.fuss.einrichtungDa
                    text: qsTranslate("Kelvane", "Einrichtungsassistent …")
                    onClicked: page.seite.einrichtungOeffnen()
                }
                Label {
                    text: qsTranslate("Kelvane", "Hilfe")
                    color: palette.link
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.seite.oeffnen(page.fuss.hilfeLink)
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
