import QtQuick
import QtQuick.Layouts
import Kelvane

// What every form row for one setting of the admin pages has, the setting named by its path
// ("audio.gainDb"): its heading beside the control a row type puts in, the stored value, and
// below it why the last change there did not take, in the merge's words. A row type sends its
// value with change() and, if it shows the stored value again after a refusal, does so on
// refused().
ColumnLayout {
    id: row
    property string heading
    property string subheading
    property string path
    // The history's title of a change here; empty: the history names the setting.
    property string description
    default property alias control: form.content
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var settings: AppModel.settings
    readonly property var failures: AppModel.changeFailures
    // Undefined while the settings hold none at the path.
    readonly property var storedValue: row.valueAt(row.settings, row.path)
    readonly property string failure: row.failures[row.path] === undefined ? "" : String(row.failures[row.path])
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    // Also for a refusal in the same words as the last one, which changes no failure text.
    signal refused

    function valueAt(map, dotted) {
        let value = map
        for (const key of dotted.split(".")) {
            if (value === undefined || value === null) return undefined
            value = value[key]
        }
        return value === null ? undefined : value
    }

    function change(value) {
        AppModel.setSetting(row.path, value, row.description)
    }

    Connections {
        target: AppModel
        function onChangeFailuresChanged() {
            if (AppModel.changeFailures[row.path] !== undefined) row.refused()
        }
    }

    FormRow {
        id: form
        heading: row.heading
        subheading: row.subheading
    }
    NotSaved {
        objectName: row.objectName + "Failure"
        text: row.failure
        Layout.leftMargin: Theme.formLabelWidth + Theme.wideSpace
    }
}
