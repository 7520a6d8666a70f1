import QtQuick

Item {
    property int karte: 0
    property string label: 'karte'
    function neu() { return karte }
}
