import QtQuick
import Kestrand

// The compact player's volume button at the foot of a small window, its panel open.
Rectangle {
    width: 360
    height: 320
    color: Fx.base
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52
        color: Fx.base
        Rectangle { width: parent.width; height: 1; color: Fx.divider }
        VolumePopButton {
            id: button
            anchors.centerIn: parent
        }
    }
    Component.onCompleted: button.model.toggleOpen()
}
