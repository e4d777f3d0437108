import QtQuick

// A fold of the collapsing hero: its child at an opacity, taking `factor` of the child's natural
// height (vertical) or width (horizontal), placed by `alignment`; it clips while folded when
// `clipContent` is set, and takes the pointer when `pointer` says so or, without it, while it is
// at least half opaque.
Item {
    id: fold
    property real factor: 1
    property bool vertical: true
    property int alignment: Qt.AlignTop | Qt.AlignLeft
    property bool clipContent: true
    property var pointer: undefined
    default property alias content: holder.data

    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null
    readonly property real naturalWidth: child ? child.implicitWidth : 0
    readonly property real naturalHeight: child ? child.implicitHeight : 0

    implicitWidth: vertical ? naturalWidth : naturalWidth * factor
    implicitHeight: vertical ? naturalHeight * factor : naturalHeight
    clip: clipContent && factor < 1
    enabled: pointer !== undefined ? pointer : opacity >= 0.5

    Item {
        id: holder
        width: fold.vertical ? fold.width : fold.naturalWidth
        height: fold.naturalHeight
        x: fold.alignment & Qt.AlignRight ? fold.width - width
           : fold.alignment & Qt.AlignHCenter ? (fold.width - width) / 2 : 0
        y: fold.alignment & Qt.AlignBottom ? fold.height - height
           : fold.alignment & Qt.AlignVCenter ? (fold.height - height) / 2 : 0
    }
}
