import QtQuick
import Kestrand

// The foot of an info frame, under its divider: at the left the error (in the warning colour, at
// most two lines), else "<n> change" or "<n> changes" after an accent dot with the "Revert" link,
// else the hint; the buttons (its children) at the right, 10 apart.
Item {
    id: footer

    property int count: 0
    property var revertAll: null // function, or null while nothing can be reverted
    property string hint: ""
    property string error: ""
    default property alias buttons: buttonRow.data

    implicitHeight: 37

    Rectangle { width: parent.width; height: 1; color: Fx.divider }

    Item {
        id: left
        y: 1
        width: parent.width - buttonRow.width - 16
        height: parent.height - 1
        FxText {
            objectName: "editError"
            visible: footer.error !== ""
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.row, 12.5, Fx.warn)
            text: footer.error
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        FxText {
            objectName: "editHint"
            visible: footer.error === "" && footer.count <= 0 && text !== ""
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.row, 12.5, Fx.dim)
            text: footer.hint
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            visible: footer.error === "" && footer.count > 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6; height: 6; radius: 3
                color: Fx.accent
            }
            FxText {
                objectName: "editCount"
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.row, 12.5, Fx.sub)
                text: footer.count <= 0 ? "" : footer.count === 1 ? "1 change" : footer.count + " changes"
            }
            InspectorLink {
                objectName: "editRevert"
                visible: footer.revertAll !== null
                anchors.verticalCenter: parent.verticalCenter
                text: "Revert"
                size: 12.5
                action: footer.revertAll
            }
        }
    }

    Row {
        id: buttonRow
        anchors.right: parent.right
        anchors.verticalCenter: left.verticalCenter
        spacing: 10
    }
}
