import QtQuick
import Kestrand

// The Plex account's card: who is signed in, switching or leaving the account, and one row per
// server the account offers or that is still saved, each with a switch that puts it in the
// collection or takes it out.
KitGroup {
    id: card

    property var card: ({})
    property var servers: null // the ServerPanelModel
    property var panel: null   // the ServerPanel: sign-in and the sign-out question

    readonly property var rows: card.card.rows || []

    objectName: "plexAccountCard"

    ServerHead {
        width: parent.width
        title: "Plex"
        icon: "plex"
        detail: card.card.detail || ""
        warn: card.card.warn === true
        KitButton {
            visible: card.card.signedIn === true
            objectName: "plexSwitchAccount"
            text: "Switch account"
            icon: "person"
            onTap: card.servers && !card.servers.busy ? () => { card.panel.leaveSettings(); card.servers.signInToPlex() } : null
        }
        KitIconButton {
            visible: card.card.signedIn === true
            objectName: "plexSignOut"
            icon: "logOut"
            danger: true
            tooltip: "Sign out"
            label: "Sign out of Plex"
            onTap: card.servers && !card.servers.busy ? () => card.panel.confirmPlexSignOut() : null
        }
        KitButton {
            visible: card.card.signedIn !== true
            objectName: "plexSignIn"
            text: "Sign in"
            icon: "plex"
            onTap: card.servers && !card.servers.busy ? () => { card.panel.leaveSettings(); card.servers.signInToPlex() } : null
        }
    }
    KitWell {
        width: parent.width
        Item {
            visible: card.rows.length === 0
            width: parent.width
            height: visible ? 40 : 0
            Row {
                x: 12
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                FxSpinner { visible: card.card.finding === true; size: 12; anchors.verticalCenter: parent.verticalCenter }
                FxText {
                    objectName: "plexEmptyLine"
                    style: Kit.style({ size: 12.5, color: Kit.desc })
                    text: card.card.emptyLine || ""
                }
            }
        }
        Repeater {
            model: card.rows
            PlexServerRow {
                required property var modelData
                width: parent ? parent.width : 0
                row: modelData
                servers: card.servers
            }
        }
    }
}
