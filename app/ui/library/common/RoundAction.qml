import QtQuick
import Kestrand

// A round icon button of a page's action row: 42 px across with an 18 px glyph, dimmed without
// an action.
FxIconButton {
    id: round

    property var onTap: null
    property real size: 42

    boxSize: size
    width: size
    height: size
    iconSize: 18
    color: Fx.sub
    outlined: true
    action: typeof onTap === "function" ? onTap : null
}
