import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The app's own icon with its name and an optional addition.
ColumnLayout {
    id: mark
    required property string name
    property string extra
    spacing: Theme.mediumSpace
    Accessible.role: Accessible.Graphic
    Accessible.name: name + (extra !== "" ? ", " + extra : "")
    Item { Layout.fillHeight: true }
    Image {
        Layout.alignment: Qt.AlignHCenter
        source: Theme.symbol("app.icon", "black")
        sourceSize.width: Theme.brandPicture * Theme.symbolScale
        sourceSize.height: Theme.brandPicture * Theme.symbolScale
        Layout.preferredWidth: Theme.brandPicture
        Layout.preferredHeight: Theme.brandPicture
        Accessible.ignored: true
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: mark.name
        font.bold: true
        font.pixelSize: Theme.brandFont
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        visible: mark.extra !== ""
        text: mark.extra
        color: Theme.colour("secondary", palette)
    }
    Item { Layout.fillHeight: true }
}
