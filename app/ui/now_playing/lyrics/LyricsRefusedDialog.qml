import QtQuick
import Kestrand

// "No lyrics added": why a file gave no lyrics, with one "OK".
QtObject {
    id: launcher

    property string reason: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "lyricsRefusedDialog"
            alert: true
            Column {
                width: 400
                spacing: 12
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: "No lyrics added"
                    wrapMode: Text.Wrap
                }
                FxText {
                    objectName: "lyrics.refused"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    text: launcher.reason
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    FxPill { objectName: "lyricsRefusedOk"; label: "OK"; primary: true; action: () => launcher.route.close(true) }
                }
            }
        }
    }
}
