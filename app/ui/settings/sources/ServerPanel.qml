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
    property alias notices: servers.notices

    // Openers of the KS Server rows' dialogs: each takes the panel item (to open over), then for
    // people and pairing the row's KS Server backend, for the name the row's tag and the account's
    // name. The people panel opens as a sub-page when the panel is inside the settings dialog. What
    // holds the panel may give its own; a row's button stays inert while its opener is none.
    property var showKsServerPeople: (context, server) => ksScreens.showKsServerPeople(context, server)
    property var showKsPairDevice: (context, server) => ksScreens.showKsPairDevice(context, server)
    property var showKsChangeName: (context, tag, name) => ksScreens.showKsChangeName(context, tag, name)
    KsServerOpeners { id: ksScreens; appState: servers.appState }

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

    ConfirmDialog {
        id: askFirst
        confirmId: "serverAskConfirm"
    }
    function ask(title, action, body, then) {
        askFirst.title = title
        askFirst.confirmLabel = action
        askFirst.text = body
        const route = askFirst.open(panel)
        if (route) route.closedWith.connect((yes) => { if (yes === true) then() })
    }
    function confirmKsRemove(tag, name) {
        ask("Remove " + name + "?", "Remove",
            "Its music leaves your collection; your other sources stay. This device is signed out of it, and adding it again brings it all back.",
            () => servers.ksAct(tag, "remove"))
    }
    function confirmKsSignOut(tag, name) {
        ask("Sign out of " + name + "?", "Sign out",
            "Its music leaves your library until you sign in again. It stays in your sources, as it is set up here.",
            () => servers.ksAct(tag, "signOut"))
    }
    function confirmPlexSignOut() {
        const body = servers.plexSignOutBody()
        if (body === "") servers.signOutOfPlex()
        else ask("Sign out of Plex?", "Sign out", body, () => servers.signOutOfPlex())
    }
    // What a KS Server row's dialog action opens, as a function of the row's tag, or null.
    function ksOpener(action) {
        switch (action) {
        case "signIn":
        case "editConnection":
            return (tag) => panel.openAddServer(tag)
        case "makeOwner":
            return (tag) => panel.openAddServer(tag, true)
        case "people":
            return typeof showKsServerPeople === "function" ? (tag) => showKsServerPeople(panel, servers.ksBackend(tag)) : null
        case "addDevice":
            return typeof showKsPairDevice === "function" ? (tag) => showKsPairDevice(panel, servers.ksBackend(tag)) : null
        case "changeName":
            return typeof showKsChangeName === "function" ? (tag) => showKsChangeName(panel, tag, servers.ksAccountName(tag)) : null
        }
        return null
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
    function openAddServer(editing, ownerSetup) {
        const launcher = addServerDialog.createObject(panel, {
            appState: servers.appState,
            editing: editing,
            ownerSetup: ownerSetup === true,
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
        PlexAccountCard {
            visible: servers.showsPlexCard
            width: parent.width
            card: servers.plexCard
            servers: servers
            panel: panel
        }
        KsServersCard {
            visible: (servers.ksCard.rows || []).length > 0
            width: parent.width
            card: servers.ksCard
            rowModel: servers.ksRowModel
            servers: servers
            panel: panel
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
                    below: card.row.connected || card.row.signInNote !== "" ? belowLines : null
                    Component {
                        id: belowLines
                        Column {
                            width: parent ? parent.width : 0
                            spacing: 4
                            FxText {
                                objectName: "serverSignInNote"
                                visible: card.row.signInNote !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                style: Kit.style({ size: 12.5, color: Kit.desc })
                                text: card.row.signInNote
                            }
                            Item {
                                visible: card.row.connected
                                width: parent.width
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
                    ServerDisclosure {
                        visible: card.row.connected
                        objectName: "serverDisclosure:" + card.row.tag
                        open: card.row.open
                        name: card.row.name
                        onToggle: () => servers.toggle(card.row.tag)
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
