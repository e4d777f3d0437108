import QtQuick
import Kestrand

// The card of every KS Server added: its head ("KS Server", how many) and one row per server.
KitGroup {
    id: card

    property var card: ({})
    property var servers: null // the ServerPanelModel
    property var panel: null   // the ServerPanel, which opens the rows' dialogs
    // The rows as a keyed list model (the panel's), else the card's own list.
    property var rowModel: null

    objectName: "ksServersCard"

    ServerHead {
        width: parent.width
        title: "KS Server"
        detail: card.card.detail || ""
        mark: Component { SourceMark { objectName: "ksServersMark"; kind: "ksserver"; size: 26 } }
    }
    KitWell {
        width: parent.width
        Repeater {
            model: card.rowModel
            Item {
                id: keyed
                required property var row
                width: parent ? parent.width : 0
                implicitHeight: keyedRow.implicitHeight
                height: implicitHeight
                KsServerRow {
                    id: keyedRow
                    width: keyed.width
                    row: keyed.row
                    servers: card.servers
                    panel: card.panel
                }
            }
        }
        Repeater {
            model: card.rowModel ? [] : (card.card.rows || [])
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
