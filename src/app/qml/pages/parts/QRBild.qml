import QtQuick
import QtQuick.Controls
import Kelvane

// A QR code, drawn once per code; "QR-Code geht nicht" when none could be made.
Item {
    id: bild
    // What StatusPageModel.qrCode gives: {ok, size, modules}, the modules as "0" and "1" row by row.
    required property var code
    implicitWidth: Theme.qrCode
    implicitHeight: Theme.qrCode

    Canvas {
        id: canvas
        anchors.fill: parent
        visible: bild.code.ok
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = String(Theme.qrLight)
            ctx.fillRect(0, 0, width, height)
            if (!bild.code.ok)
                return
            var n = bild.code.size
            var m = bild.code.modules
            var edge = Math.min(width, height) / n
            ctx.fillStyle = String(Theme.qrDark)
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
        color: Theme.red
    }
}
