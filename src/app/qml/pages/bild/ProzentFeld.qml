import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One of the crop's four values in percent: it follows a drag, and a typed value is sent when
// the field is left or Return is pressed (the model brings it into range).
RowLayout {
    id: feldZeile
    required property VideoSprecherPageModel seite
    required property string feld
    required property string label
    required property string wert
    spacing: Theme.tightSpace

    Label {
        text: feldZeile.label
        color: Theme.farbe("secondary", palette)
    }
    TextField {
        id: eingabe
        objectName: "prozent-" + feldZeile.feld
        text: feldZeile.wert
        horizontalAlignment: TextInput.AlignRight
        selectByMouse: true
        Layout.preferredWidth: Theme.percentFieldWidth
        Accessible.name: qsTranslate("Kelvane", "%1 in Prozent").arg(feldZeile.label)
        onEditingFinished: {
            feldZeile.seite.setProzent(feldZeile.feld, text)
            text = Qt.binding(() => feldZeile.wert)
        }
    }
}
