import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// A small segmented choice over entries {text, tag}: the segment of `selectedTag` is pressed; a click
// reports its tag and leaves the shown value to the model.
RowLayout {
    id: segments
    property var entries: []
    property string selectedTag
    signal picked(string tag)
    spacing: 0
    Repeater {
        model: segments.entries
        delegate: Button {
            id: segment
            required property var modelData
            text: modelData.text
            checkable: false
            highlighted: modelData.tag === segments.selectedTag
            font.pixelSize: Theme.segmentFont
            topPadding: Theme.tinySpace
            bottomPadding: Theme.tinySpace
            Layout.fillWidth: false
            onClicked: if (modelData.tag !== segments.selectedTag) segments.picked(modelData.tag)
        }
    }
}
