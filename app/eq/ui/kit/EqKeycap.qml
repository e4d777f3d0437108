import QtQuick
import Kestrand

// One raised key cap of a cap row: it stands up on its shadows, sinks in while latched, lights in
// its colour (lime when the key gives none) and takes its neighbours' light on its sides.
EqPress {
    id: cap
    objectName: "eqKeycap"

    property var key: ({})
    property var leftLight: undefined
    property var rightLight: undefined

    readonly property bool latched: key.latched === true
    readonly property var light: latched ? (key.lit !== undefined && key.lit !== null ? key.lit : Eq.lime)
                                         : (key.tint !== undefined && key.tint !== null ? key.tint : undefined)

    width: key.width !== undefined ? key.width : 32
    height: 32
    radius: 9
    inset: -2
    label: key.label !== undefined ? key.label : ""
    tip: key.tip !== undefined && key.tip !== null ? key.tip : ""
    toggled: key.toggled !== undefined && key.toggled !== null ? key.toggled : undefined
    onPress: typeof key.onPress === "function" ? () => cap.key.onPress(cap) : null

    // The shadows: one close one while latched, a near and a far one while standing up.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: cap.latched ? 1 : 3
        anchors.bottomMargin: cap.latched ? -1 : -3
        radius: 9
        color: Qt.rgba(0, 0, 0, cap.latched ? 0.45 : 0.6)
    }
    Rectangle {
        visible: !cap.latched
        anchors.fill: parent
        anchors.topMargin: 7
        anchors.bottomMargin: -7
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        radius: 9
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Eq.panel
    }
    EqKeycapPainter {
        id: painter
        objectName: "eqKeycapPainter"
        anchors.fill: parent
        latched: cap.latched
        hovered: cap.hovered
        light: cap.light
        intensity: cap.latched ? 1 : 0.4
        leftLight: cap.leftLight
        rightLight: cap.rightLight
    }
    Loader {
        x: painter.faceRect.x + (painter.faceRect.width - width) / 2
        y: painter.faceRect.y + (painter.faceRect.height - height) / 2
        sourceComponent: cap.key.face
        onLoaded: item.faceColour = Qt.binding(() => EqKeyLights.capFace(cap.key, cap.hovered))
    }
}
