import QtQuick

Item {
    signal lied()
    signal stand()
    property int state: 0
    property int count: 0
    Item {
        onLied: count = 1
        onStand: count = 2
    }
}
