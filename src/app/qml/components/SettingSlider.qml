import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A form row for one number setting: a slider over the range the merge clamps to, with the
// value and its unit beside it. A drag or a held key is sent once, when it is let go, so the
// store and the history get the value the technician settled on rather than every one passed
// on the way. A change that did not take puts the slider back on the stored value.
SettingRow {
    id: row
    property string unit
    property real from: 0
    property real to: 1
    property real stepSize: 1
    property int decimals: 0
    readonly property real stored: typeof row.storedValue === "number" ? row.storedValue : row.from

    function send() {
        const value = Number(slider.value.toFixed(row.decimals))
        if (value !== row.stored) row.change(value)
    }

    onRefused: slider.value = Qt.binding(function () { return row.stored })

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
