import QtQuick
import Kestrand

// The 48 px bar of the compact window while the app starts: the product's name and the window
// buttons without maximize. Dragging it moves the window.
DragToMove {
    id: header
    objectName: "compactHeader"
    property string title: "Kestrand"

    implicitHeight: 48
    height: 48
    background: Fx.base

    FxText {
        objectName: "compactTitle"
        x: 8
        width: parent.width - 8 - 10 - buttons.width
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.body, 12.5, Fx.sub, 500)
        text: header.title
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    HeaderWindowButtons {
        id: buttons
        anchors.right: parent.right
        maximizable: false
    }
}
