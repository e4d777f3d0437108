import QtQuick
import Kestrand

// One server of the Plex account: offered, saved, or both, with its switch, its retry while
// offline, its disclosure and, while open, its libraries.
Item {
    id: rowView

    property var row: ({})
    property var servers: null

    readonly property bool rowBusy: row.rowBusy === true

    objectName: "plexServerRow:" + (row.key || "")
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
                icon: rowView.row.tile || "server"
            }
            Column {
                id: texts
                x: 48
                width: body.width - x - trailing.width - 12
                spacing: 3
                Flow {
                    width: parent.width
                    spacing: 8
                    FxText {
                        objectName: "plexServerName"
                        width: Math.min(implicitWidth, texts.width)
                        elide: Text.ElideRight
                        style: Kit.style({ size: 13.5, weight: 500 })
                        text: rowView.row.name || ""
                    }
                    KitStatus {
                        visible: (rowView.row.status || "") !== ""
                        text: rowView.row.status || ""
                        tone: rowView.row.tone || "neutral"
                        dot: true
                    }
                }
                FxText {
                    objectName: "plexServerDetail"
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: Kit.style({ size: 12.5, color: rowView.row.warn ? "#F0CF7A" : Kit.desc })
                    text: rowView.row.detail || ""
                }
            }
            Row {
                id: trailing
                x: body.width - width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                FxSpinner { visible: rowView.row.adding === true; size: 12; anchors.verticalCenter: parent.verticalCenter }
                KitIconButton {
                    visible: rowView.row.canRetry === true
                    objectName: "plexRetry:" + rowView.row.key
                    icon: "refresh"
                    tooltip: "Retry"
                    label: "Retry " + rowView.row.name
                    onTap: rowView.rowBusy ? null : () => rowView.servers.retry(rowView.row.tag)
                }
                ServerDisclosure {
                    visible: rowView.row.canToggle === true
                    objectName: "plexDisclosure:" + rowView.row.key
                    open: rowView.row.open === true
                    name: rowView.row.name || ""
                    onToggle: () => rowView.servers.toggle(rowView.row.tag)
                }
                KitSwitch {
                    objectName: "plexSwitch:" + rowView.row.key
                    anchors.verticalCenter: parent.verticalCenter
                    label: rowView.row.name || ""
                    value: rowView.row.switchOn === true
                    onChanged: rowView.rowBusy ? null : (on) => rowView.servers.setPlexServerOn(rowView.row.key, on)
                }
            }
        }
        Item {
            visible: rowView.row.connected === true && (rowView.row.artists || "") !== ""
            x: 48
            width: parent.width - x
            height: visible ? 18 : 0
            FxText {
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.style({ size: 12, tabular: true, color: Kit.desc })
                text: rowView.row.artists || ""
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
