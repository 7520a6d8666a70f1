import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A form row for one text setting, saved when editing ends. A refused text stays in the field
// to be shortened, not typed again; the field follows the stored value once a change takes or
// comes from elsewhere.
SettingRow {
    id: row
    property string placeholder
    readonly property string stored: row.storedValue === undefined ? "" : String(row.storedValue)

    TextField {
        objectName: row.objectName + "Feld"
        text: row.stored
        placeholderText: row.placeholder
        Layout.fillWidth: true
        Accessible.name: row.heading
        onEditingFinished: {
            if (text !== row.stored) row.change(text)
        }
    }
}
