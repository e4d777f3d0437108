import QtQuick
import Kestrand

// Makes its content move the window when dragged, without double-click (for content without
// the main header, such as the collapsed player).
DragToMove {
    doubleClickMaximizes: false
}
