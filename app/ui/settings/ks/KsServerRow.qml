import QtQuick
import Kestrand

// One KS Server in its card: tile, renamable name, status, detail line, the actions its account
// and state allow (worked out by the panel's model), the artists line and, while open, the
// libraries.
Item {
    id: rowView

    property var row: ({})
    property var servers: null
    property var panel: null

    readonly property var actions: row.actions || []
    readonly property bool rowBusy: row.rowBusy === true
    function has(action) { return actions.indexOf(action) >= 0 }
    function act(action) { return rowBusy ? null : () => servers.ksAct(row.tag, action) }
    function opener(action) {
        if (rowBusy || !panel) return null
        const open = panel.ksOpener(action)
        return open ? () => open(row.tag) : null
    }

    objectName: "ksServerRow:" + (row.tag || "")
    implicitHeight: body.height + 16

    Column {
        id: body
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(tile.height, texts.height)
            KitIconTile {
                id: tile
                size: 36
                radius: 8
                icon: "server"
            }
            Column {
                id: texts
                x: 48
                width: body.width - x - (actionFlow.width + 12)
                spacing: 3
                Flow {
                    width: parent.width
                    spacing: 8
                    SourceName {
                        width: Math.min(implicitWidth, texts.width)
                        name: rowView.row.name || ""
                        ownName: rowView.row.ownName || ""
                        fieldName: "ksServerNameField"
                        onRename: rowView.rowBusy ? null : (text) => rowView.servers.rename(rowView.row.tag, text)
                    }
                    KitStatus {
                        objectName: "ksServerStatus"
                        text: rowView.row.status || ""
                        tone: rowView.row.tone || "neutral"
                        dot: true
                    }
                }
                FxText {
                    objectName: "ksServerDetail"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: Kit.style({ size: 12.5, color: rowView.row.warn ? "#F0CF7A" : Kit.desc })
                    text: rowView.row.detail || ""
                }
            }
            Flow {
                id: actionFlow
                objectName: "ksServerActions"
                x: body.width - width
                width: Math.min(implicitFlowWidth, body.width * 0.55)
                spacing: 6
                readonly property real implicitFlowWidth: {
                    let total = 0
                    for (let i = 0; i < children.length; ++i)
                        if (children[i].visible) total += children[i].implicitWidth + 6
                    return Math.max(0, total - 6)
                }
                KitButton {
                    visible: rowView.has("signIn")
                    objectName: "ksSignIn:" + rowView.row.tag
                    text: "Sign in"
                    onTap: rowView.opener("signIn")
                }
                KitIconButton {
                    visible: rowView.has("retry")
                    objectName: "ksRetry:" + rowView.row.tag
                    icon: "refresh"
                    tooltip: "Retry"
                    label: "Retry " + rowView.row.name
                    onTap: rowView.act("retry")
                }
                KitButton {
                    visible: rowView.has("editConnection")
                    objectName: "ksEdit:" + rowView.row.tag
                    text: "Edit connection"
                    icon: "pencil"
                    onTap: rowView.opener("editConnection")
                }
                KitButton {
                    visible: rowView.has("makeOwner")
                    objectName: "ksMakeOwner:" + rowView.row.tag
                    text: "Make owner account"
                    onTap: rowView.opener("makeOwner")
                }
                KitButton {
                    visible: rowView.has("people")
                    objectName: "ksPeople:" + rowView.row.tag
                    text: "People"
                    icon: "people"
                    onTap: rowView.opener("people")
                }
                KitButton {
                    visible: rowView.has("addDevice")
                    objectName: "ksAddDevice:" + rowView.row.tag
                    text: "Add a device"
                    icon: "plus"
                    onTap: rowView.opener("addDevice")
                }
                KitIconButton {
                    visible: rowView.has("scanNow")
                    objectName: "ksScan:" + rowView.row.tag
                    icon: "refresh"
                    tooltip: "Scan now"
                    label: "Scan " + rowView.row.name + " now"
                    onTap: rowView.act("scanNow")
                }
                KitIconButton {
                    visible: rowView.has("changeName")
                    objectName: "ksChangeName:" + rowView.row.tag
                    icon: "pencil"
                    tooltip: "Change name"
                    label: "Change your name on " + rowView.row.name
                    onTap: rowView.opener("changeName")
                }
                KitIconButton {
                    visible: rowView.has("signOut")
                    objectName: "ksSignOut:" + rowView.row.tag
                    icon: "logOut"
                    danger: true
                    tooltip: "Sign out"
                    label: "Sign out of " + rowView.row.name
                    onTap: rowView.rowBusy || !rowView.panel ? null : () => rowView.panel.confirmKsSignOut(rowView.row.tag, rowView.row.name)
                }
                ServerDisclosure {
                    visible: rowView.has("disclosure")
                    objectName: "ksDisclosure:" + rowView.row.tag
                    open: rowView.row.open === true
                    name: rowView.row.name || ""
                    onToggle: () => rowView.servers.ksAct(rowView.row.tag, "disclosure")
                }
                KitIconButton {
                    visible: rowView.has("remove")
                    objectName: "ksRemove:" + rowView.row.tag
                    icon: "trash"
                    danger: true
                    tooltip: "Remove"
                    label: "Remove " + rowView.row.name
                    onTap: rowView.rowBusy || !rowView.panel ? null : () => rowView.panel.confirmKsRemove(rowView.row.tag, rowView.row.name)
                }
            }
        }
        Item {
            visible: rowView.row.connected === true && (rowView.row.artists || "") !== ""
            x: 48
            width: parent.width - x
            height: visible ? 18 : 0
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                FxSpinner { size: 12; anchors.verticalCenter: parent.verticalCenter }
                FxText {
                    objectName: "ksArtistsCount"
                    style: Kit.style({ size: 12, tabular: true, color: Kit.desc })
                    text: rowView.row.artists || ""
                }
            }
        }
        ServerLibraries {
            visible: rowView.row.open === true
            x: 62
            width: parent.width - x
            height: visible ? implicitHeight : 0
            server: rowView.row
            panel: rowView.servers
            enabled: !rowView.rowBusy
        }
    }
}
