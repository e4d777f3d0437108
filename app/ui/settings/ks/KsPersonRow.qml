import QtQuick
import Kestrand

// One row of the people panel: an account (name, how they joined, their access, and the
// owner's buttons) or a waiting code (its title, how long it works, its access, the code with
// its copy button, and delete). Every text from the server is plain text.
Item {
    id: row

    property var row: ({})
    property bool busy: false
    property var onAccess: null
    property var onReset: null
    property var onTakeAway: null
    property var onCopy: null
    property var onRemove: null

    readonly property bool isUser: row.row.kind === "user"
    objectName: "ksPersonRow:" + (row.row.id || "")
    implicitHeight: Math.max(60, Math.max(texts.height, actions.height) + 24)

    Column {
        id: texts
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 32 - actions.width - 12
        spacing: 2
        FxText {
            objectName: "ksPersonTitle"
            width: parent.width
            style: Kit.style({ size: 14, weight: 550 })
            elide: Text.ElideRight
            text: row.row.title || ""
        }
        FxText {
            objectName: "ksPersonLine"
            width: parent.width
            style: Kit.style({ size: 12.5, color: Kit.desc })
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            text: row.row.line || ""
        }
        FxText {
            objectName: "ksPersonAccess"
            visible: text !== ""
            width: parent.width
            style: Kit.style({ size: 12.5, color: Kit.dim })
            elide: Text.ElideRight
            text: row.row.accessLine || ""
        }
    }

    // Only the kind's own buttons are made: a panel of hundreds of rows makes each row once.
    Loader {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: row.isUser ? userActions : codeActions
    }
    Component {
        id: userActions
        Row {
            spacing: 8
            KitButton {
                objectName: "ksPersonAccessButton"
                visible: row.row.showAccess === true
                kind: "secondary"
                text: "Access"
                onTap: row.busy ? null : row.onAccess
            }
            KitButton {
                objectName: "ksPersonReset"
                visible: row.row.showReset === true
                kind: "secondary"
                text: "Reset password"
                onTap: row.busy ? null : row.onReset
            }
            KitButton {
                objectName: "ksPersonTakeAway"
                visible: row.row.showTakeAway === true
                kind: "danger"
                text: "Take access away"
                onTap: row.busy ? null : row.onTakeAway
            }
        }
    }
    Component {
        id: codeActions
        Row {
            spacing: 8
            KitButton {
                objectName: "ksPersonAccessButton"
                visible: row.row.showAccess === true
                kind: "secondary"
                text: "Access"
                onTap: row.busy ? null : row.onAccess
            }
            KsCodeText {
                objectName: "ksPersonCode"
                visible: (row.row.code || "") !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.row.code || ""
            }
            KitIconButton {
                objectName: "ksPersonCopy"
                visible: (row.row.code || "") !== ""
                anchors.verticalCenter: parent.verticalCenter
                icon: "copy"
                tooltip: "Copy"
                label: row.row.copyLabel || ""
                onTap: row.onCopy
            }
            KitIconButton {
                objectName: "ksPersonDelete"
                anchors.verticalCenter: parent.verticalCenter
                icon: "trash"
                danger: true
                tooltip: "Delete"
                label: row.row.deleteLabel || ""
                onTap: row.busy ? null : row.onRemove
            }
        }
    }
}
