import QtQuick
import QtQuick.Layouts
import Kelvane

// The status page's card: a faint rounded panel around a column.
Rectangle {
    id: card
    default property alias content: column.data
    property real gap: 10
    property real rand: 16
    implicitHeight: column.implicitHeight + 2 * rand
    radius: Theme.cardRadius
    color: Theme.cardBackground(palette)
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.rand
        spacing: card.gap
    }
}
