import QtQuick

// Whether the pointer is over the parent, with the cursor the user passes.
HoverHandler {
    // The gallery's way to show the hovered look without a pointer.
    property bool preview: false
    readonly property bool hovering: hovered || preview
}
