import QtQuick

Item {
    signal song()
    signal stand()
    property int state: 0
    property int count: 0
    Item {
        onSong: count = 1
        onStand: count = 2
    }
}
