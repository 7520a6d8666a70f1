import QtQuick

Item {
    property int card: 0
    property string label: 'karte'
    function neu() { return card }
}
