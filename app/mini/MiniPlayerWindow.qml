import QtQuick
import Kestrand

// The mini player window's content: its bar, wired to the controller the store tree holds.
Item {
    id: root
    objectName: "miniPlayerWindow"
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var controller: storeTree ? storeTree.reach("MiniPlayer") : null

    implicitWidth: 360
    implicitHeight: 68
    LayoutMirroring.enabled: false

    MiniPlayerBar {
        anchors.fill: parent
        storeTree: root.storeTree
        hovered: root.controller ? root.controller.hovered : false
        shown: root.controller ? root.controller.shown : false
        setHovered: (on) => { if (root.controller) root.controller.hovered = on }
        openAction: () => { if (root.controller) root.controller.showApp() }
        closeAction: () => { if (root.controller) root.controller.dismiss() }
        dragTest: () => root.controller !== null && root.controller.draggable
        dragStart: () => root.controller.dragStart()
        dragUpdate: () => root.controller.dragUpdate()
        dragEnd: () => { if (root.controller) root.controller.dragEnd() }
    }
}
