import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A form row for one number setting of the admin pages, named by its path ("audio.gainDb"): a
// slider over the range the merge clamps to, with the value and its unit beside it. A drag or
// a held key is sent once, when it is let go, so the store and the history get the value the
// technician settled on rather than every one passed on the way. A change that did not take
// puts the slider back on the stored value and says why below it.
ColumnLayout {
    id: row
    property string heading
    property string subheading
    property string path
    property string unit
    // The history's title of a change here; empty: the history names the setting.
    property string description
    property real from: 0
    property real to: 1
    property real stepSize: 1
    property int decimals: 0
    // The model's maps as plain values, as in SettingField.
    readonly property var settings: AppModel.settings
    readonly property var failures: AppModel.changeFailures
    readonly property real stored: row.valueAt(row.settings, row.path)
    readonly property string failure: row.failures[row.path] === undefined ? "" : String(row.failures[row.path])
    spacing: Theme.smallSpace
    Layout.fillWidth: true

    function valueAt(map, dotted) {
        let value = map
        for (const key of dotted.split(".")) {
            if (value === undefined || value === null) return row.from
            value = value[key]
        }
        return typeof value === "number" ? value : row.from
    }

    function send() {
        const value = Number(slider.value.toFixed(row.decimals))
        if (value !== row.stored) AppModel.setSetting(row.path, value, row.description)
    }

    // Read from the model, not from `failure`: a refusal in the same words as the last one
    // changes no text, and the slider still has to go back.
    Connections {
        target: AppModel
        function onChangeFailuresChanged() {
            if (AppModel.changeFailures[row.path] !== undefined)
                slider.value = Qt.binding(function () { return row.stored })
        }
    }

    FormRow {
        heading: row.heading
        subheading: row.subheading
        Slider {
            id: slider
            objectName: row.objectName + "Slider"
            from: row.from
            to: row.to
            stepSize: row.stepSize
            snapMode: Slider.SnapAlways
            value: row.stored
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.pickerMaximumWidth
            Accessible.name: row.heading
            // A drag and a held key press the slider; a wheel step does not.
            onMoved: {
                if (!pressed) row.send()
            }
            onPressedChanged: {
                if (!pressed) row.send()
            }
        }
        Label {
            objectName: row.objectName + "Value"
            text: slider.value.toLocaleString(Qt.locale(), "f", row.decimals) + " " + row.unit
            font.family: "monospace"
            color: Theme.colour("secondary", palette)
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: Theme.gainTextWidth
        }
    }
    NotSaved {
        objectName: row.objectName + "Failure"
        text: row.failure
        Layout.leftMargin: Theme.formLabelWidth + Theme.wideSpace
    }
}
