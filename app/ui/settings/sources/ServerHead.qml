import QtQuick
import Kestrand

// The head of a server card: a 44 px tile (an icon or the kind's mark), the name (or a name view) with its status, the detail
// line under it, an optional line below, and the actions: on the same line from 480 px on, on a
// line of their own under the head when narrower.
Item {
    id: head

    property string title: ""
    property string detail: ""
    property bool warn: false
    property string icon: "server"
    // The kind's own mark in the tile, in place of the icon.
    property Component mark: null
    property string status: ""
    property string tone: "neutral"
    property Component nameView: null
    property Component below: null
    default property alias actions: actionRow.data

    readonly property bool hasActions: actionRow.children.length > 0
    readonly property bool wide: width >= 480
    readonly property real textLeft: 58

    implicitHeight: wide || !hasActions ? Math.max(column.y + column.height, hasActions ? actionRow.y + actionRow.height : 0) + (belowLoader.active ? 4 : 16)
                                      : actionRow.y + actionRow.height + 16

    KitIconTile {
        id: tile
        x: 16
        y: 16
        size: 44
        radius: 10
        icon: head.icon
        mark: head.mark
    }
    Column {
        id: column
        x: 16 + head.textLeft
        y: 16
        width: head.width - x - 16 - (head.wide && head.hasActions ? actionRow.width + 12 : 0)
        spacing: 4
        Flow {
            width: parent.width
            spacing: 8
            Loader {
                active: head.nameView !== null
                sourceComponent: head.nameView
                width: Math.min(item ? item.implicitWidth : 0, parent.width)
            }
            FxText {
                visible: head.nameView === null
                width: Math.min(implicitWidth, parent.width)
                style: Kit.style({ size: 15, weight: 600 })
                text: head.title
                elide: Text.ElideRight
            }
            KitStatus {
                visible: head.status !== ""
                text: head.status
                tone: head.tone
                dot: true
            }
        }
        FxText {
            objectName: "serverDetail"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.Wrap
            style: Kit.style({ size: 12.5, color: head.warn ? "#F0CF7A" : Kit.desc })
            text: head.detail
        }
        Loader {
            id: belowLoader
            active: head.below !== null
            sourceComponent: head.below
            width: parent.width
        }
    }
    Flow {
        id: actionRow
        objectName: "serverActions"
        visible: head.hasActions
        spacing: 8
        width: head.wide ? Math.min(head.naturalActionsWidth(), head.width * 0.6) : head.width - x - 16
        x: head.wide ? head.width - 16 - width : 16 + head.textLeft
        y: head.wide ? 22 : column.y + column.height + 12
        }

    function naturalActionsWidth() {
        let sum = 0
        for (let i = 0; i < actionRow.children.length; ++i) {
            const child = actionRow.children[i]
            if (child.visible) sum += child.implicitWidth + (sum > 0 ? actionRow.spacing : 0)
        }
        return sum
    }
}
