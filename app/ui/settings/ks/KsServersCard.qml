import QtQuick
import Kestrand

// The card of every KS Server added: its head ("KS Server", how many) and one row per server.
KitGroup {
    id: card

    property var card: ({})
    property var servers: null // the ServerPanelModel
    property var panel: null   // the ServerPanel, which opens the rows' dialogs

    objectName: "ksServersCard"

    ServerHead {
        width: parent.width
        title: "KS Server"
        detail: card.card.detail || ""
    }
    KitWell {
        width: parent.width
        Repeater {
            model: card.card.rows || []
            KsServerRow {
                required property var modelData
                width: parent ? parent.width : 0
                row: modelData
                servers: card.servers
                panel: card.panel
            }
        }
    }
}
