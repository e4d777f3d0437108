import QtQuick
import Kestrand

// One row of the sidebar: a section, a playlist or a pinned radio. The full form shows the glyph
// and the label, the collapsed one the glyph alone with the label in a tip on the right. A row
// with a drop action can be dragged at once to another place of its list.
Item {
    id: row

    property bool collapsed: false
    property string label: ""
    property string glyph: ""
    property bool selected: false
    property bool smart: false
    property bool accentGlyph: false
    property real glyphSize: collapsed ? 28 : 24
    property string tipTitle: label
    property string tipText: ""
    property int rowIndex: 0
    property int rowCount: 1
    property var tapAction: null
    property var menuAction: null
    property var dropAction: null
    readonly property bool hovered: hover.hovered
    readonly property real step: height + 1

    height: collapsed ? 38 : 34
    z: drag.active ? 2 : 0

    Item {
        id: face
        width: row.width
        height: row.height
        // While dragged, the face follows the pointer on the list's axis.
        property real shift: 0
        y: shift

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Fx.raised
            opacity: row.selected ? 1 : row.hovered ? 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Rectangle {
            // The drag look: a shadowed box under the row.
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: 8
            color: "black"
            z: -1
            opacity: drag.active ? 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
        FxIcon {
            id: icon
            x: row.collapsed ? (row.width - width) / 2 : 10
            anchors.verticalCenter: parent.verticalCenter
            width: row.glyphSize
            height: width
            size: width
            icon: row.glyph
            color: row.selected && row.accentGlyph ? Fx.accent : (row.selected || row.hovered) ? Fx.text : Fx.sub
        }
        FxText {
            objectName: "rowLabel"
            visible: !row.collapsed
            x: icon.x + icon.width + 12
            width: row.width - x - (smartMark.visible ? 24 : 10)
            height: row.height
            text: row.label
            elide: Text.ElideRight
            style: Fx.derive(Fx.row, 13.5, (row.selected || row.hovered) ? Fx.text : Fx.sub, 500)
        }
        FxIcon {
            id: smartMark
            visible: row.smart && !row.collapsed
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            size: 11
            icon: "sparkle"
            color: Fx.dim
        }
    }

    HoverHandler { id: hover }
    Tap {
        objectName: "rowTap"
        action: typeof row.tapAction === "function" ? row.tapAction : null
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => {
            if (typeof row.menuAction === "function")
                row.menuAction(row, row.mapToItem(null, eventPoint.position.x, eventPoint.position.y))
        }
    }
    DragHandler {
        id: drag
        enabled: typeof row.dropAction === "function" && row.rowCount > 1
        target: null
        xAxis.enabled: false
        dragThreshold: 4
        onTranslationChanged: face.shift = translation.y
        onActiveChanged: {
            if (active) return
            const to = Math.max(0, Math.min(row.rowCount - 1, row.rowIndex + Math.round(face.shift / row.step)))
            face.shift = 0
            if (to !== row.rowIndex) row.dropAction(row.rowIndex, to)
        }
    }

    FxTip {
        side: "right"
        tipEnabled: row.collapsed && !drag.active
        message: row.tipTitle
        detail: row.tipText
    }
}
