import QtQuick
import Kestrand

// The sheet in its window: a view made anew for each sheet it is given, so that a sheet swapped
// in starts with its own scroll, find bar and messages. Esc closes the sheet when nothing waits
// to be saved and no menu is open, and otherwise asks.
FocusScope {
    id: live
    objectName: "liveSheetView"

    property TagSheetViewModel sheet: null

    Loader {
        id: shown
        anchors.fill: parent
        focus: true
        sourceComponent: live.sheet ? page : null
        // A new sheet gets a new view.
        property TagSheetViewModel shownSheet: live.sheet
        onShownSheetChanged: { sourceComponent = null; sourceComponent = Qt.binding(() => live.sheet ? page : null) }
    }

    property Component page: Component {
        FocusScope {
            id: pageItem
            readonly property TagSheetViewModel sheet: live.sheet
            focus: true
            Keys.onEscapePressed: {
                if (!sheet || sheet.saving || sheet.menuOpen) return
                sheet.requestClose()
            }
            TagSheetMenuRow {
                id: menuRow
                width: parent.width
                sheet: pageItem.sheet
            }
            TagSheetView {
                y: menuRow.height
                width: parent.width
                height: parent.height - menuRow.height
                sheet: pageItem.sheet
            }
        }
    }
}
