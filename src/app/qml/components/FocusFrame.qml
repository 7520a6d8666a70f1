import QtQuick
import Kelvane

// The keyboard focus made visible: a ring just outside the control that Tab or the arrows
// reached, also where the control's own look (a highlighted button, a selected row) already
// uses the highlight colour.
Rectangle {
    // The control's visualFocus: focus that came by Tab, the arrows or a shortcut.
    required property bool an
    anchors.fill: parent
    anchors.margins: -Theme.focusOutset
    visible: an
    color: "transparent"
    border.color: palette.highlight
    border.width: Theme.focusRing
    radius: Theme.focusRadius
    z: 10
}
