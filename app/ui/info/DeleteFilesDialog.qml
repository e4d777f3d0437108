import QtQuick
import Kestrand

// The question before files are deleted: the title, the first files (title · file name, each cut
// to one line), how many more, where they go, and "Cancel" or the primary delete. Closes with
// true for the delete, false for "Cancel", nothing when dismissed.
QtObject {
    id: launcher

    property string title: ""
    property var lines: []
    property string more: ""
    property string where: ""
    property string confirmLabel: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "deleteFilesDialog"
            alert: true
            Column {
                width: 460 - 48
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: launcher.title
                    wrapMode: Text.Wrap
                }
                Column {
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: launcher.lines
                        FxText {
                            objectName: "deleteLine"
                            width: parent.width
                            style: Fx.derive(Fx.body, 13.5, Fx.text)
                            text: modelData
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    FxText {
                        objectName: "deleteMore"
                        visible: launcher.more !== ""
                        width: parent.width
                        style: Fx.derive(Fx.body, 13.5, Fx.sub)
                        text: launcher.more
                    }
                }
                FxText {
                    objectName: "deleteWhere"
                    width: parent.width
                    topPadding: 4
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: launcher.where
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: "deleteCancel"; label: "Cancel"; action: () => launcher.route.close(false) }
                    FxPill { objectName: "deleteConfirm"; label: launcher.confirmLabel; primary: true; action: () => launcher.route.close(true) }
                }
            }
        }
    }
}
