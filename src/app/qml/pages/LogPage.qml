import QtQuick
import Kelvane

LogView { lines: AppModel.logLines }
