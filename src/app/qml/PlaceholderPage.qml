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
        Item { Layout.fillHeight: true }
    }
}
