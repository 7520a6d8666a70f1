import QtQuick
import "../components"

LogView {}
