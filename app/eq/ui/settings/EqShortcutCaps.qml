import QtQuick
import Kestrand

// The equalizer shortcut's keys as small caps, or "Not assigned"; they only show the keys.
Item {
    id: caps
    objectName: "eqShortcutCaps"

    property QtObject settings: null

    implicitWidth: keys.keys.length > 0 ? Math.min(flow.implicitWidth, 260) : none.implicitWidth
    implicitHeight: keys.keys.length > 0 ? flow.implicitHeight : none.implicitHeight

    EqShortcutKeys {
        id: keys
        settings: caps.settings
    }

    FxText {
        id: none
        objectName: "eqShortcutNone"
        visible: keys.keys.length === 0
        style: Kit.style({ size: 12.5, color: Eq.dimGrey })
        text: "Not assigned"
    }

    Flow {
        id: flow
        visible: keys.keys.length > 0
        width: caps.width > 0 ? caps.width : implicitWidth
        spacing: 4
        layoutDirection: Qt.LeftToRight
        Repeater {
            model: keys.keys
            delegate: Item {
                required property string modelData
                objectName: "eqKeyCap"
                width: label.implicitWidth + 14
                height: 25
                Rectangle {
                    y: 1
                    width: parent.width
                    height: 24
                    radius: 6
                    color: "#6E6E7A"
                }
                Rectangle {
                    width: parent.width
                    height: 24
                    radius: 6
                    color: Eq.panel
                    border.width: 1
                    border.color: "#6E6E7A"
                    FxText {
                        id: label
                        anchors.centerIn: parent
                        style: Kit.style({ size: 12, weight: 500, mono: true, height: 1.0 })
                        text: modelData
                    }
                }
            }
        }
    }
}
