import QtQuick
import Kestrand

// The foot over the sidebar's bottom edge, drawn in layers from the bottom up: a fade that hides
// the rows scrolling behind it, a shade while the open analyzer is hovered, the analyzer itself
// sliding up as it opens, and the analyzer and collapse buttons (one row in the full sidebar,
// stacked when collapsed). While the analyzer is open the buttons show only on hover; a click on
// the analyzer button hides them until the pointer moves 6 px away or leaves the foot. The open
// analyzer with nothing over or behind it draws in a window of its own.
Item {
    id: foot

    property var model: null
    property real inset: 12
    property real opening: 0
    property real openHeight: 0
    // The card the foot lies in: the analyzer's own window keeps within its border.
    property Item frame: null
    // Rows of the list lie behind the open analyzer, showing through the gradient.
    property bool rowsBehind: false
    readonly property bool collapsed: model ? model.collapsed : false
    readonly property bool analyzerOpen: model ? model.analyzerOpen : false
    readonly property real buttons: collapsed ? 66 : 32
    readonly property real eased: 1 - Math.pow(1 - opening, 3)
    property bool hovered: false
    property var suppressAt: null
    property point lastPoint: Qt.point(0, 0)
    readonly property bool buttonsShown: !analyzerOpen || hovered

    Rectangle {
        // 1. Opaque from the bottom up to the buttons, transparent at the top.
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop {
                position: Math.max(0, Math.min(1, 1 - (foot.buttons * (1 - foot.eased) + foot.inset) / Math.max(1, foot.height)))
                color: Fx.panel
            }
            GradientStop { position: 1; color: Fx.panel }
        }
    }

    Rectangle {
        // 2. The shade of the hovered open analyzer.
        id: shade
        objectName: "footShade"
        anchors.fill: parent
        opacity: foot.analyzerOpen && foot.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.45; color: Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.5) }
            GradientStop { position: 1; color: Fx.raised }
        }
    }

    HoverHandler {
        id: hover
        onPointChanged: if (hovered) foot.hoverAt(point.position)
        onHoveredChanged: if (!hovered) foot.leave()
    }
    function hoverAt(p) {
        lastPoint = p
        if (suppressAt !== null && Math.hypot(p.x - suppressAt.x, p.y - suppressAt.y) < 6) return
        suppressAt = null
        hovered = true
    }
    function leave() {
        suppressAt = null
        hovered = false
    }
    function toggle() {
        if (!model) return
        model.toggleAnalyzer()
        hovered = false
        suppressAt = lastPoint
    }
    function openMenu(item, x, y) {
        if (model) FxMenuHost.show(item, item.mapToItem(null, x, y), model.analyzerMenu())
    }

    // 3. The analyzer, made only while it is open or moving, sliding up from below.
    Loader {
        id: analyzer
        objectName: "analyzerSlot"
        active: foot.opening > 0
        x: foot.collapsed ? foot.inset : 0
        width: foot.width - 2 * x
        height: foot.openHeight - (foot.collapsed ? foot.inset : 0)
        y: foot.height - height - (foot.collapsed ? foot.inset : 0) + (1 - foot.eased) * foot.openHeight
        sourceComponent: Item {
            SpectrumAnalyzerView {
                objectName: "spectrumAnalyzer"
                anchors.fill: parent
                player: foot.model ? foot.model.player : null
                equalizer: foot.model ? foot.model.equalizer : null
                params: foot.model ? foot.model.analyzerParams : ({})
                // Once open, with nothing of the foot over it and no rows behind it, its frames
                // leave the rest of the window undrawn.
                wanted: foot.opening === 1 && buttonBlock.opacity === 0 && shade.opacity === 0 && !foot.rowsBehind
                frame: foot.frame
                frameRadius: 16
                frameInset: 1
                fill: Fx.panel
            }
            MouseArea {
                // Full: a click flips the bars and the scope trace. Both: the menu.
                id: analyzerArea
                objectName: "analyzerArea"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: foot.collapsed ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) foot.openMenu(analyzerArea, mouse.x, mouse.y)
                    else if (!foot.collapsed && foot.model) foot.model.flipScope()
                }
                onPressAndHold: (mouse) => foot.openMenu(analyzerArea, mouse.x, mouse.y)
            }
        }
    }

    component FootButton: Item {
        id: button
        property string glyph: ""
        property var action: null
        property bool active: false
        property bool overAnalyzer: false
        readonly property bool enabledNow: typeof action === "function"
        readonly property bool hot: tap.containsMouse && enabledNow
        readonly property bool actionable: enabledNow
        width: 32
        height: 32
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: button.overAnalyzer
                   ? (button.hot ? Fx.raised : Fx.base)
                   : button.active ? Fx.raised
                   : button.hot ? Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.6) : "transparent"
            Behavior on color { ColorAnimation { duration: 120 } }
        }
        FxIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            size: 16
            icon: button.glyph
            color: button.active ? Fx.accent : button.hot ? Fx.text : Fx.sub
            opacity: button.enabledNow ? 1 : 0.5
            Behavior on color { ColorAnimation { duration: 120 } }
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: button.enabledNow ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (button.enabledNow) button.action()
        }
    }

    // 4. The buttons.
    Grid {
        id: buttonBlock
        objectName: "footButtons"
        x: foot.inset
        width: foot.width - 2 * foot.inset
        anchors.bottom: parent.bottom
        anchors.bottomMargin: foot.inset
        columns: foot.collapsed ? 1 : 2
        rowSpacing: 2
        columnSpacing: Math.max(0, width - 64)
        opacity: foot.buttonsShown ? 1 : 0
        enabled: foot.buttonsShown
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }

        FootButton {
            objectName: "analyzerButton"
            glyph: "slidersVertical"
            active: foot.analyzerOpen
            overAnalyzer: foot.analyzerOpen
            action: () => foot.toggle()
            FxTip {
                side: foot.collapsed ? "right" : "top"
                message: foot.model ? (foot.model.analyzerOpen, foot.model.analyzerTip().title) : ""
                detail: foot.model ? (foot.model.analyzerOpen, foot.model.analyzerTip().text) : ""
            }
        }
        FootButton {
            objectName: "sidebarCollapseButton"
            glyph: foot.collapsed ? "panelOpen" : "panelClose"
            overAnalyzer: foot.analyzerOpen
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
