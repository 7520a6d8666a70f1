import QtQuick

Item {
    property int rowCount: 3
    property string text: 'Zeile wählen'
}
