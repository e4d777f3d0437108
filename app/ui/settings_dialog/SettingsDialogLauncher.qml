import QtQuick
import Kestrand

// Opens one settings dialog through FxDialogHost and goes when it has closed; made by
// SettingsDialogHost.showSettingsDialog. The dialog reads the store tree of the place it opens from.
QtObject {
    id: launcher

    property Item context: null
    property string page: ""
    property string row: ""
    property var route: null
    signal finished()

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    property Component dialog: Component {
        SettingsDialog {
            stores: launcher.storeTree
            page: launcher.page
            row: launcher.row
            onCloseAsked: if (launcher.route) launcher.route.close(undefined)
        }
    }

    Component.onCompleted: {
        route = FxDialogHost.showDialog(context, dialog)
        if (route) route.finished.connect(launcher.finished)
        else Qt.callLater(launcher.finished)
    }
}
