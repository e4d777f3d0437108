import QtQuick
import Kestrand

// The root of the tag sheet's own window: the app's colours, and the sheet it shows now. The
// discard question and the open-file dialog of the sheet open inside this window.
FocusScope {
    id: root
    objectName: "tagSheetWindowRoot"
    focus: true

    Rectangle { anchors.fill: parent; color: Fx.base }

    LiveSheetView {
        anchors.fill: parent
        focus: true
        sheet: TagSheetWindows.sheet
    }
}
