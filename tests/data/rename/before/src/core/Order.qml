import QtQuick
import "ablauf"

Item {}
