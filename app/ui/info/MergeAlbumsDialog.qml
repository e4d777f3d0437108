import QtQuick
import Kestrand

// The question before same-titled albums merge: what the merge changes, a grey line for each of
// the first albums, and "Cancel" or "Merge". Closes with true for "Merge", false for "Cancel",
// nothing when dismissed.
QtObject {
    id: launcher

    property string text: ""
    property var lines: []
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "mergeAlbumsDialog"
            alert: true
            Column {
                width: 420
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: "Merge into one album?"
                    wrapMode: Text.Wrap
                }
                FxText {
                    objectName: "mergeConsequences"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.text)
                    text: launcher.text
                    wrapMode: Text.Wrap
                }
                Column {
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: launcher.lines
                        FxText {
                            objectName: "mergeLine"
                            width: parent.width
                            style: Fx.derive(Fx.body, 13, Fx.sub)
                            text: modelData
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: "mergeCancel"; label: "Cancel"; action: () => launcher.route.close(false) }
                    FxPill { objectName: "mergeConfirm"; label: "Merge"; primary: true; action: () => launcher.route.close(true) }
                }
            }
        }
    }
}
