import QtQuick
import QtQuick.Layouts
import Kelvane

// The status page's card: a faint rounded panel around a column.
Rectangle {
    id: karte
    default property alias inhalt: spalte.data
    property real abstand: 10
    property real rand: 16
    implicitHeight: spalte.implicitHeight + 2 * rand
    radius: Theme.cardRadius
    color: Theme.karte(palette)
    ColumnLayout {
        id: spalte
        anchors.fill: parent
        anchors.margins: karte.rand
        spacing: karte.abstand
    }
}
