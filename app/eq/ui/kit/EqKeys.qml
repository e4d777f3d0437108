import QtQuick
import Kestrand

// A joined group of push keys in one frame, separated by thin grooves. Each key is an object
// `{ label, onPress(context), face, latched, lit, tint, toggled, tip, width }`; `face` is a
// component with a `faceColour` property, drawn centred in the key. A key without `onPress`
// shows no hover and takes no focus.
Item {
    id: group

    property var keys: []

    implicitWidth: row.width + 2
    implicitHeight: 30 + 2
    width: implicitWidth
    height: implicitHeight

    // The frame's shadow, 1 down.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Eq.plot
        border.width: 1
        border.color: "#3a3a44"
    }

    Row {
        id: row
        x: 1
        y: 1
        spacing: 0
        Repeater {
            // By count, so that a rebuilt list keeps the keys' hover and focus.
            model: group.keys.length
            Row {
                id: slot
                required property int index
                readonly property var modelData: group.keys[index] !== undefined ? group.keys[index] : ({})
                Rectangle {
                    visible: slot.index > 0
                    width: 1
                    height: 30
                    color: Eq.plot
                }
                EqPress {
                    id: key
                    objectName: "eqKey"
                    width: slot.modelData.width
                    height: 30
                    radius: 8
                    inset: -2
                    label: slot.modelData.label
                    tip: slot.modelData.tip !== undefined && slot.modelData.tip !== null ? slot.modelData.tip : ""
                    toggled: slot.modelData.toggled !== undefined && slot.modelData.toggled !== null ? slot.modelData.toggled : undefined
                    onPress: typeof slot.modelData.onPress === "function" ? () => slot.modelData.onPress(key) : null

                    EqGroupKeyPainter {
                        anchors.fill: parent
                        latched: slot.modelData.latched === true
                        hovered: key.hovered
                        lit: slot.modelData.lit !== undefined && slot.modelData.lit !== null ? slot.modelData.lit : undefined
                        roundLeft: slot.index === 0
                        roundRight: slot.index === group.keys.length - 1
                    }
                    Loader {
                        anchors.centerIn: parent
                        sourceComponent: slot.modelData.face
                        onLoaded: item.faceColour = Qt.binding(() => EqKeyLights.groupKeyFace(slot.modelData, key.hovered))
                    }
                }
            }
        }
    }
    // The sheen over the keys.
    Rectangle {
        anchors.fill: parent
        radius: 8
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0x17 / 255) }
            GradientStop { position: 0.12; color: "transparent" }
        }
    }
}
