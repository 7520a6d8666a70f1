import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A form row for one text setting of the admin pages, named by its path ("translator.topic"):
// the stored text, saved when editing ends, and below it why a change did not take, in the
// merge's words. A refused text stays in the field to be shortened, not typed again; the
// field follows the stored value once a change takes or comes from elsewhere.
ColumnLayout {
    id: row
    property string heading
    property string subheading
    property string path
    property string placeholder
    // The history's title of a change here; empty: the history names the setting.
    property string description
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var settings: AppModel.settings
    readonly property var failures: AppModel.changeFailures
    readonly property string stored: row.valueAt(row.settings, row.path)
    readonly property string failure: row.failures[row.path] === undefined ? "" : String(row.failures[row.path])
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    function valueAt(map, dotted) {
        let value = map
        for (const key of dotted.split(".")) {
            if (value === undefined || value === null) return ""
            value = value[key]
        }
        return value === undefined || value === null ? "" : String(value)
    }

    FormRow {
        heading: row.heading
        subheading: row.subheading
        TextField {
            objectName: row.objectName + "Feld"
            text: row.stored
            placeholderText: row.placeholder
            Layout.fillWidth: true
            Accessible.name: row.heading
            onEditingFinished: {
                if (text !== row.stored) AppModel.setSetting(row.path, text, row.description)
            }
        }
    }
    NotSaved {
        objectName: row.objectName + "Fehler"
        text: row.failure
        Layout.leftMargin: Theme.formLabelWidth + Theme.wideSpace
    }
}
