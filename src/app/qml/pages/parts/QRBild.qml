import QtQuick
import QtQuick.Controls

// The QR code of `text`, drawn once per text; "QR-Code geht nicht" when none can be made.
Item {
    id: bild
    property string text
    readonly property var code: appModel.statusPage.qrCode(text)
    implicitWidth: 108
    implicitHeight: 108

    Canvas {
        id: canvas
        anchors.fill: parent
        visible: bild.code.ok
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = "white"
            ctx.fillRect(0, 0, width, height)
            if (!bild.code.ok)
                return
            var n = bild.code.size
            var m = bild.code.modules
            var edge = Math.min(width, height) / n
            ctx.fillStyle = "black"
            for (var y = 0; y < n; ++y)
                for (var x = 0; x < n; ++x)
                    if (m.charAt(y * n + x) === "1")
                        ctx.fillRect(x * edge, y * edge, Math.ceil(edge), Math.ceil(edge))
        }
    }
    onCodeChanged: canvas.requestPaint()
    Label {
        anchors.centerIn: parent
        visible: !bild.code.ok
        text: qsTranslate("Kelvane", "QR-Code geht nicht")
        color: "#d32f2f"
    }
}
