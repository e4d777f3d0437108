import QtQuick
import Kestrand

// The foot over the sidebar's bottom edge: a fade that hides the rows scrolling behind it, and
// the analyzer and collapse buttons, in one row in the full sidebar and stacked when collapsed.
// Clicking the analyzer button hides the buttons until the pointer moves 6 px away.
Item {
    id: foot

    property var model: null
    property real inset: 12
    property real opening: 0
    readonly property bool collapsed: model ? model.collapsed : false
    readonly property real buttons: collapsed ? 66 : 32
    property bool hovered: false
    property var suppressAt: null
    property point lastPoint: Qt.point(0, 0)
    readonly property bool buttonsShown: !(model && model.analyzerOpen) || hovered

    Rectangle {
        // Opaque from the bottom up to the buttons, transparent at the top.
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop {
                position: Math.max(0, Math.min(1, 1 - (foot.buttons * (1 - foot.easedOpening) + foot.inset) / Math.max(1, foot.height)))
                color: Fx.panel
            }
            GradientStop { position: 1; color: Fx.panel }
        }
    }
    readonly property real easedOpening: 1 - Math.pow(1 - opening, 3)

    HoverHandler {
        id: hover
        onPointChanged: foot.hoverAt(point.position)
        onHoveredChanged: if (!hovered) { foot.suppressAt = null; foot.hovered = false }
    }
    function hoverAt(p) {
        lastPoint = p
        if (suppressAt !== null && Math.hypot(p.x - suppressAt.x, p.y - suppressAt.y) < 6) return
        suppressAt = null
        hovered = true
    }
    function toggle() {
        if (!model) return
        model.toggleAnalyzer()
        hovered = false
        suppressAt = lastPoint
    }

    // Where the analyzer lies while open: a click flips bars and scope in the full sidebar, a
    // right-click opens its menu.
    Item {
        objectName: "analyzerArea"
        anchors.fill: parent
        visible: foot.opening > 0
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: if (!foot.collapsed) foot.model.flipScope()
            onLongPressed: foot.openMenu(point.position)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => foot.openMenu(eventPoint.position)
        }
    }
    function openMenu(p) {
        if (!model) return
        const at = foot.mapToItem(null, p.x, p.y)
        FxMenuHost.show(foot, at, model.analyzerMenu())
    }

    Grid {
        id: buttonBlock
        objectName: "footButtons"
        x: foot.inset
        width: foot.width - 2 * foot.inset
        anchors.bottom: parent.bottom
        anchors.bottomMargin: foot.inset
        columns: foot.collapsed ? 1 : 2
        rowSpacing: 2
        columnSpacing: width - 64
        opacity: foot.buttonsShown ? 1 : 0
        enabled: foot.buttonsShown
        Behavior on opacity { NumberAnimation { duration: 180 } }

        FxIconButton {
            objectName: "analyzerButton"
            boxSize: 32
            iconSize: 16
            icon: "slidersVertical"
            active: foot.model ? foot.model.analyzerOpen : false
            action: () => foot.toggle()
            FxTip {
                side: foot.collapsed ? "right" : "top"
                message: foot.model ? (foot.model.analyzerOpen, foot.model.analyzerTip().title) : ""
                detail: foot.model ? (foot.model.analyzerOpen, foot.model.analyzerTip().text) : ""
            }
        }
        FxIconButton {
            objectName: "sidebarCollapseButton"
            boxSize: 32
            iconSize: 16
            icon: foot.collapsed ? "panelOpen" : "panelClose"
            // Enabled only while the window has room for the full sidebar.
            action: foot.model && !foot.model.narrow ? (() => foot.model.toggleCollapsed()) : null
            FxTip {
                side: foot.collapsed ? "right" : "top"
                message: foot.model ? (foot.model.narrow, foot.model.collapsed, foot.model.collapseTip().title) : ""
                detail: foot.model ? (foot.model.narrow, foot.model.collapsed, foot.model.collapseTip().text) : ""
            }
        }
    }
}
