import QtQuick
import Kestrand

// The header of a library page: the title in the display style with the optional count beside it
// in the monospaced face, the controls (right-aligned, wrapping) and the actions at the right end
// (below the controls when both do not fit on one line), an optional part under the title row,
// 32 px around it (18 px below), and a rule under it when asked.
Item {
    id: header

    property string title: ""
    property string subtitle: ""
    property bool divider: false
    property alias controls: controlHolder.data
    default property alias actions: actionRow.data
    property Component below: null

    readonly property var shownControls: {
        const shown = []
        for (let i = 0; i < controlHolder.children.length; ++i) {
            const control = controlHolder.children[i]
            if (control.visible) shown.push(control)
        }
        return shown
    }
    readonly property var layout: PageHeaderRules.place(inner.width, titleBlock.width, titleBlock.height,
                                                        shownControls.map((c) => ({ width: c.width, height: c.height })),
                                                        actionRow.width, actionRow.height)
    onLayoutChanged: arrange()
    onShownControlsChanged: arrange()
    function arrange() {
        const places = header.layout.controls
        for (let i = 0; i < shownControls.length && i < places.length; ++i) {
            shownControls[i].x = places[i].x
            shownControls[i].y = places[i].y
        }
    }

    implicitHeight: 32 + header.layout.height + 18 + (belowPart.active ? 16 + belowPart.height : 0) + (divider ? 1 : 0)

    Item {
        id: inner
        x: 32
        y: 32
        width: Math.max(0, header.width - 64)
        height: header.layout.height

        Item {
            id: titleBlock
            objectName: "pageTitleBlock"
            y: header.layout.titleY
            readonly property real room: Math.max(80, inner.width - (controlHolder.children.length > 0 ? inner.width * 0.4 : actionRow.width + 16))
            width: Math.min(titleText.implicitWidth + (countText.visible ? 12 + countText.implicitWidth : 0), room)
            height: titleText.height

            FxText {
                id: titleText
                objectName: "pageTitle"
                anchors.bottom: parent.bottom
                width: Math.min(implicitWidth, titleBlock.room - (countText.visible ? 12 + countText.implicitWidth : 0))
                style: Fx.derive(Fx.displayStyle, 30)
                lineHeight: 36
                text: header.title
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            FxText {
                id: countText
                objectName: "pageCount"
                visible: header.subtitle !== ""
                x: titleText.width + 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                style: Fx.monoAt(12, Fx.dim, 500)
                text: header.subtitle
            }
        }
        Item {
            id: controlHolder
            objectName: "pageControls"
            anchors.fill: parent
        }
        Row {
            id: actionRow
            objectName: "pageActions"
            x: header.layout.actionsX
            y: header.layout.actionsY
            spacing: 10
        }
    }
    Loader {
        id: belowPart
        x: 32
        y: inner.y + inner.height + 16
        width: Math.max(0, header.width - 64)
        active: header.below !== null
        sourceComponent: header.below
    }
    Rectangle {
        visible: header.divider
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Fx.divider
    }
}
