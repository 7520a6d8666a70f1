import QtQuick
import "running_order"

Item {}
