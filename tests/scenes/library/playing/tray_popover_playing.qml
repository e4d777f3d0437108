import QtQuick
import Kestrand

// The tray popover's content as its window shows it while Harbour Lights plays: the cover, the
// title, artist and album, the seek row and the transport buttons.
Item {
    width: 300
    height: popover.implicitHeight
    readonly property bool endless: true
    TrayPopoverView {
        id: popover
        width: 300
        storeTree: stores
        shown: true
    }
    Component.onCompleted: world.play()
}
