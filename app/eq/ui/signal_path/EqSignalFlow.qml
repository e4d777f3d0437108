import QtQuick
import Kestrand

// The signal path's steps over their rail: `steps` is laid out on top and names its four node
// items; the rail and its dots are painted on a layer of their own underneath, and the dots move
// down while music plays unless the desktop asks for fewer animations.
Item {
    id: flow
    objectName: "eqSignalFlow"

    property var colors: []
    property bool playing: false
    property var nodes: []
    default property alias steps: stepsLayer.data
    readonly property bool flowing: playing && !SystemMotion.reduced
    readonly property alias phase: rail.phase

    implicitWidth: stepsLayer.childrenRect.width
    implicitHeight: stepsLayer.childrenRect.height

    EqFlowPainter {
        id: rail
        objectName: "signalRail"
        anchors.fill: parent
        nodes: flow.nodes
        colors: flow.colors
        NumberAnimation on phase {
            from: 0
            to: 1
            duration: 500
            loops: Animation.Infinite
            running: true
            paused: !flow.flowing
        }
    }
    Item {
        id: stepsLayer
        anchors.fill: parent
    }
}
