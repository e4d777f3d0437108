import QtQuick
import Kestrand

// A password-reset code that was just made for one account, with its copy button. The code is
// let go when the dialog closes.
QtObject {
    id: launcher

    property string serverName: ""
    property string userName: ""
    property string code: ""
    property string until: ""
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "ksResetCodeShown"
            alert: true
            KsResetCodeModel {
                id: reset
                serverName: launcher.serverName
                userName: launcher.userName
                code: launcher.code
                until: launcher.until
            }
            Component.onDestruction: reset.closed()
            Column {
                width: 480
                spacing: 16
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    wrapMode: Text.Wrap
                    text: reset.title
                }
                FxText {
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    wrapMode: Text.Wrap
                    text: reset.intro
                }
                KsCodeText {
                    objectName: "ksResetCode"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 34
                    weight: 600
                    spacing: 4.0
                    text: reset.code
                }
                KitDialogSmallButton {
                    objectName: "ksResetCopy"
                    anchors.horizontalCenter: parent.horizontalCenter
                    buttonHeight: 32
                    icon: reset.copied ? "check" : "copy"
                    text: reset.copied ? "Copied" : "Copy code"
                    onTap: () => reset.copy()
                }
                FxText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    style: Fx.derive(Fx.body, 12.5, Fx.sub)
                    wrapMode: Text.Wrap
                    text: reset.outro
                }
                Item {
                    width: parent.width
                    height: done.height
                    KitButton {
                        id: done
                        objectName: "ksResetDone"
                        anchors.right: parent.right
                        kind: "primary"
                        text: "Done"
                        onTap: () => launcher.route.close(true)
                    }
                }
            }
        }
    }
}
