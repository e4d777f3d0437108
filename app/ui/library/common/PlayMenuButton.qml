import QtQuick
import Kestrand

// The "More" button of a page header: its menu of the target's play actions (those named in
// `actions`, all when empty) with the target's extra and tail entries, built when pressed.
FxMenuButton {
    id: button

    property PlayTarget target: null
    property var actions: []
    property real size: 32

    objectName: "playMenuButton"
    boxSize: size
    color: Fx.sub
    entries: target ? (() => button.target.menu(button.actions)) : null
}
