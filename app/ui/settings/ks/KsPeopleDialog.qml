import QtQuick
import Kestrand

// The people panel in a dialog of its own, for a row outside the settings dialog.
QtObject {
    id: launcher

    property var server: null
    property string title: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "ksPeopleDialog"
            alert: true
            Column {
                width: 600
                spacing: 14
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: launcher.title
                }
                Flickable {
                    id: scroller
                    width: parent.width
                    height: 520
                    contentWidth: width
                    contentHeight: peoplePanel.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    KsServerPeople {
                        id: peoplePanel
                        width: scroller.width
                        server: launcher.server
                    }
                }
                Item {
                    width: parent.width
                    height: close.height
                    KitButton {
                        id: close
                        objectName: "ksPeopleClose"
                        anchors.right: parent.right
                        kind: "secondary"
                        text: "Close"
                        onTap: () => launcher.route.close(undefined)
                    }
                }
            }
        }
    }
}
