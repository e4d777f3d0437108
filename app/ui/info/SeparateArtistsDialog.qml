import QtQuick
import Kestrand

// The separation of one artist entry: the names as chips (with the library's artists as
// suggestions), where the separation goes, and "Cancel" or "Separate". Closes with true once
// the model has separated, and with nothing through the close button or "Cancel".
QtObject {
    id: launcher

    property var model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }
    function close() {
        if (route && !(model && model.busy)) route.close(false)
    }

    property Connections finishing: Connections {
        target: launcher.model
        function onFinished() { if (launcher.route) launcher.route.close(true) }
    }

    property Component dialog: Component {
        FxDialog {
            id: frame
            objectName: "separateArtistsDialog"
            readonly property var model: launcher.model
            Column {
                width: 520 - 48
                spacing: 12
                Item {
                    width: parent.width
                    height: 28
                    FxIconButton {
                        objectName: "separateClose"
                        anchors.right: parent.right
                        icon: "x"
                        tooltip: "Close"
                        boxSize: 28
                        action: launcher.model && !launcher.model.busy ? () => launcher.close() : null
                    }
                }
                FxTagField {
                    objectName: "separateNames"
                    width: parent.width
                    hint: "Add an artist"
                    separator: ";"
                    enabled: launcher.model ? !launcher.model.busy : false
                    suggestions: launcher.model ? launcher.model.suggestions : []
                    value: launcher.model ? launcher.model.names : ""
                    onValueChanged: if (launcher.model && value !== launcher.model.names) launcher.model.names = value
                }
                FxText {
                    objectName: "separateWhere"
                    width: parent.width
                    style: Fx.derive(Fx.row, 12.5, Fx.sub)
                    text: launcher.model ? launcher.model.where : ""
                    wrapMode: Text.Wrap
                }
                Item {
                    width: parent.width
                    height: Math.max(footerButtons.height, separateError.implicitHeight)
                    FxText {
                        id: separateError
                        objectName: "separateError"
                        visible: text !== ""
                        width: parent.width - footerButtons.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12.5, Fx.warn)
                        text: launcher.model ? launcher.model.error : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Row {
                        id: footerButtons
                        anchors.right: parent.right
                        spacing: 8
                        FxPill {
                            objectName: "separateCancel"
                            label: "Cancel"
                            action: launcher.model && !launcher.model.busy ? () => launcher.close() : null
                        }
                        FxPill {
                            objectName: "separateConfirm"
                            primary: true
                            label: launcher.model ? launcher.model.separateLabel : "Separate"
                            action: launcher.model && launcher.model.canSeparate ? () => launcher.model.separate() : null
                        }
                    }
                }
            }
        }
    }
}
