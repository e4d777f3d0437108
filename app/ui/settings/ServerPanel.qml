import QtQuick
import Kestrand

// The servers of the Sources page: a card per saved server with its state and actions, the
// "No server" card while there is none, the line of an add under way or of the last failed
// add, and "Add server".
Item {
    id: panel

    property alias appState: servers.appState
    property alias settings: servers.settings
    property alias artistsPass: servers.artistsPass

    objectName: "serverPanel"
    implicitHeight: panelColumn.implicitHeight

    ServerPanelModel { id: servers }
    // After the first frame, if the panel is still there.
    Component.onCompleted: Qt.callLater(() => { if (servers) servers.shown() })

    ConfirmDialog {
        id: confirm
        confirmLabel: "Remove"
        confirmId: "serverRemoveConfirm"
        text: "Its music leaves your collection; your other sources stay. Nothing on the server changes, and adding it again brings it all back."
    }
    function confirmRemove(tag, name) {
        confirm.title = "Remove " + name + "?"
        const route = confirm.open(panel)
        if (route) route.closedWith.connect((yes) => { if (yes === true) servers.remove(tag) })
    }

    // Closes the settings dialog that holds the panel, for the Plex sign-in's own screen.
    function leaveSettings() {
        for (let at = panel; at; at = at.parent)
            if (at.objectName === "settingsDialog") {
                at.closeAsked()
                return
            }
    }
    Component {
        id: addServerDialog
        AddServerDialog {}
    }
    function openAddServer(editing) {
        const launcher = addServerDialog.createObject(panel, {
            appState: servers.appState,
            editing: editing,
            onPlex: !servers.showsPlexCard ? () => { panel.leaveSettings(); servers.signInToPlex() } : null
        })
        const route = launcher.open(panel)
        if (route) route.finished.connect(() => launcher.destroy())
        else launcher.destroy()
    }

    Column {
        id: panelColumn
        width: parent.width
        spacing: 12

        KitGroup {
            objectName: "noServerCard"
            visible: servers.noServer
            width: parent.width
            ServerHead {
                width: parent.width
                title: "No server"
                detail: "Plex, Navidrome, Jellyfin and Emby servers add their libraries to your folders, as one collection. Add as many as you like."
            }
        }
        Repeater {
            model: servers.rowModel
            KitGroup {
                id: card
                required property var row
                objectName: "serverCard:" + row.tag
                width: panelColumn.width
                ServerHead {
                    width: parent.width
                    detail: card.row.detail
                    warn: card.row.warn
                    status: card.row.status
                    tone: card.row.tone
                    nameView: Component {
                        SourceName {
                            name: card.row.name
                            ownName: card.row.ownName
                            style: Kit.style({ size: 15, weight: 600 })
                            wrap: true
                            fieldName: "serverNameField"
                            onRename: card.row.rowBusy ? null : (text) => servers.rename(card.row.tag, text)
                        }
                    }
                    below: card.row.connected ? artistsLine : null
                    Component {
                        id: artistsLine
                        Item {
                            width: parent ? parent.width : 0
                            height: 18
                            Row {
                                visible: card.row.artists !== ""
                                spacing: 8
                                anchors.verticalCenter: parent.verticalCenter
                                FxSpinner { size: 12; anchors.verticalCenter: parent.verticalCenter }
                                FxText {
                                    objectName: "artistsCount"
                                    style: Kit.style({ size: 12, tabular: true, color: Kit.desc })
                                    text: card.row.artists
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                    KitButton {
                        visible: !card.row.connected
                        objectName: "serverRetry:" + card.row.tag
                        text: "Retry"
                        icon: "refresh"
                        onTap: card.row.rowBusy ? null : () => servers.retry(card.row.tag)
                    }
                    KitButton {
                        visible: !card.row.connected
                        objectName: "serverEdit:" + card.row.tag
                        text: "Edit connection"
                        icon: "pencil"
                        onTap: card.row.rowBusy || !card.row.editable ? null : () => panel.openAddServer(card.row.tag)
                    }
                    KitIconButton {
                        objectName: "serverRemove:" + card.row.tag
                        icon: "trash"
                        danger: true
                        tooltip: "Remove"
                        label: "Remove " + card.row.name
                        onTap: card.row.rowBusy ? null : () => panel.confirmRemove(card.row.tag, card.row.name)
                    }
                    KitPressable {
                        id: disclosure
                        visible: card.row.connected
                        objectName: "serverDisclosure:" + card.row.tag
                        implicitWidth: 30
                        implicitHeight: 30
                        radius: 8
                        tooltip: card.row.open ? "Hide libraries" : "Show libraries"
                        label: (card.row.open ? "Hide the libraries of " : "Show the libraries of ") + card.row.name
                        onTap: () => servers.toggle(card.row.tag)
                        Rectangle { anchors.fill: parent; radius: 8; color: disclosure.hovered ? "#22222A" : "transparent" }
                        FxIcon {
                            anchors.centerIn: parent
                            width: 15
                            height: 15
                            size: 15
                            icon: "chevronDown"
                            color: Kit.desc
                            rotation: card.row.open ? 180 : 0
                            Behavior on rotation { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
                        }
                    }
                }
                ServerLibraries {
                    visible: card.row.open
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    server: card.row
                    panel: servers
                    enabled: !card.row.rowBusy
                }
            }
        }
        Row {
            visible: servers.addingLine !== "" || servers.addError !== ""
            spacing: 8
            FxSpinner { visible: servers.addingLine !== ""; size: 12; anchors.verticalCenter: parent.verticalCenter }
            FxText {
                objectName: "serverAddLine"
                width: Math.min(implicitWidth, panelColumn.width - 20)
                wrapMode: Text.Wrap
                style: Kit.style({ size: 12.5, color: servers.addingLine !== "" ? Kit.desc : "#F0CF7A" })
                text: servers.addingLine !== "" ? servers.addingLine : servers.addError
            }
        }
        KitButton {
            objectName: "servers.add"
            text: "Add server"
            icon: "plus"
            onTap: servers.canAdd ? () => panel.openAddServer("") : null
        }
    }
}
