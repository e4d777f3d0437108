import QtQuick
import Kestrand

// A dialog with a title, a message and a row of actions (right-aligned) in the dialog frame.
FxDialog {
    id: alertDialog

    property string title: ""
    property string message: ""
    property Component actions: null

    alert: true

    Column {
        width: Math.max(232, Math.min(440, titleText.implicitWidth, 440))
        spacing: 12
        FxText {
            id: titleText
            objectName: "alertTitle"
            width: parent.width
            style: Fx.heading
            text: alertDialog.title
            wrapMode: Text.Wrap
        }
        FxText {
            objectName: "alertMessage"
            visible: text !== ""
            width: parent.width
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: alertDialog.message
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: actionRow.implicitHeight + 8
            Loader {
                id: actionRow
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                sourceComponent: alertDialog.actions
            }
        }
    }
}
