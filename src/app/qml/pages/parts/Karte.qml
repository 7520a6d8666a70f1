import QtQuick
import QtQuick.Layouts
import "Farben.js" as F

// The status page's card: a faint rounded panel around a column.
Rectangle {
    default property alias inhalt: spalte.data
    property real abstand: 10
    property real rand: 16
    implicitHeight: spalte.implicitHeight + 2 * rand
    radius: 12
    color: F.karte(palette)
    ColumnLayout {
        id: spalte
        anchors.fill: parent
        anchors.margins: parent.rand
        spacing: parent.abstand
    }
}
