import QtQuick
import QtQuick.Layouts
import "components"

// A page whose view comes later: its card alone.
Item {
    property string page: nav.page
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        SeitenKarte {
            page: parent.parent.page
            Layout.fillWidth: true
        }
        // The product edition offers the interface language on its connections page.
        AppSpracheGruppe {
            visible: parent.parent.page === "verbindungen" && shell.kanzelfunk
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        Item { Layout.fillHeight: true }
    }
}
