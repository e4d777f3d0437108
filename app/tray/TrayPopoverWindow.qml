import QtQuick
import Kestrand

// The tray popover window's content: its view at 300 pixels wide and as high as it lays out,
// reporting that height to the popover once a layout changed it, so that the window fits it.
Item {
    id: root
    objectName: "trayPopoverWindow"
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var tray: storeTree ? storeTree.reach("Tray") : null
    readonly property var popover: tray ? tray.popoverView : null
    property size reported: Qt.size(0, 0)

    implicitWidth: 300
    implicitHeight: view.implicitHeight
    LayoutMirroring.enabled: false

    TrayPopoverView {
        id: view
        width: 300
        height: implicitHeight
        storeTree: root.storeTree
        shown: root.popover ? root.popover.shown : false
        showAppAction: () => { if (root.popover) root.popover.showApp() }
        quitAction: () => { if (root.popover) root.popover.quit() }
        onImplicitHeightChanged: Qt.callLater(root.report)
    }

    function report() {
        if (!root.popover || (root.reported.width === view.width && root.reported.height === view.implicitHeight)) return
        root.reported = Qt.size(view.width, view.implicitHeight)
        root.popover.measured(view.width, view.implicitHeight)
    }
    onPopoverChanged: {
        root.reported = Qt.size(0, 0)
        Qt.callLater(root.report)
    }
    Component.onCompleted: Qt.callLater(root.report)
}
