import QtQuick

Item {
    property int zeilenAnzahl: 3
    property string text: 'Zeile wählen'
}
