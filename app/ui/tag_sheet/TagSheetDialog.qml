import QtQuick
import Kestrand

// The tag sheet in a dialog of the window that asked for it. It closes with the name of how the
// sheet ended ("saved", "closed", "popOut"); Esc and a click outside close it at once only while
// nothing waits to be saved and no menu is open, and otherwise ask.
QtObject {
    id: launcher

    property TagSheetViewModel sheet: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog, { barrierDismissible: false })
        return route
    }

    readonly property Connections ending: Connections {
        target: launcher.sheet
        function onEnded(how) { if (launcher.route) launcher.route.close(how) }
    }

    property Component dialog: Component {
        FxDialog {
            id: frame
            objectName: "tagSheetDialog"
            padding: 0
            Accessible.name: launcher.sheet ? launcher.sheet.title : ""
            Item {
                width: Math.min(frame.windowWidth - 48, 1400) - 32
                height: Math.min(frame.windowHeight - 48, 860)
                focus: true
                Keys.onEscapePressed: {
                    if (!launcher.sheet || launcher.sheet.saving || launcher.sheet.menuOpen) return
                    if (launcher.sheet.mayDismiss()) launcher.route.close("closed")
                    else launcher.sheet.requestClose()
                }
                TagSheetMenuRow {
                    id: heading
                    width: parent.width
                    sheet: launcher.sheet
                }
                TagSheetView {
                    y: heading.height
                    width: parent.width
                    height: parent.height - heading.height
                    sheet: launcher.sheet
                }
            }
        }
    }
}
