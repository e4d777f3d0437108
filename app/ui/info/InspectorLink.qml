import QtQuick
import Kestrand

// An underlined text action of the inspector, in the secondary colour with a muted underline;
// the tip, when given, shows above it on hover.
Item {
    id: link

    property string text: ""
    property var action: null
    property string tip: ""
    property real size: 12.5
    readonly property bool actionable: typeof action === "function"

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 3
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: if (actionable) action()

    FxText {
        id: label
        style: Fx.derive(Fx.row, link.size, Fx.sub)
        text: link.text
    }
    Rectangle {
        y: label.height + 1
        width: label.width
        height: 1
        color: Fx.dim
    }
    Tap { action: link.action }
    FxTip { message: link.tip; side: "top" }
}
