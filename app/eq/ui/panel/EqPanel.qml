import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The equalizer panel: the header, the preset, correction and output slots, the banner while
// another output's profile is edited, the response plot with what lies under it, the footer and
// the band tray, in one column 920 wide (plus the window's growth). It follows the one
// equalizer controller and changes it only through the controller's steps. Regions whose part
// this build lacks stay empty. Keys no control took go to the panel: undo, redo and Escape.
FocusScope {
    id: panel
    objectName: "eqPanel"

    // Inputs, from whoever shows it.
    property var onClose: null
    property var onPop: null
    property bool inWindow: false
    property var onDragStart: null
    property var onDragUpdate: null
    property var onDragEnd: null
    property size grow: Qt.size(0, 0)
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var screenSet: typeof screens !== "undefined" ? screens : null

    readonly property alias model: state
    readonly property real radius: inWindow ? 0 : 16

    // The view of a region or menu that another part of the program draws, or null.
    function region(typeName) { return panel.screenSet ? panel.screenSet.of(typeName) : null }
    readonly property var menuViews: ({
        presets: region("EqPresetsMenu"), correction: region("EqCorrectionMenu"),
        outputs: region("EqOutputsMenu"), shape: region("EqShapeMenu")
    })
    function menuAvailable(name) { return panel.menuViews[name] !== null && panel.menuViews[name] !== undefined }
    readonly property var inspectorView: region("EqBandTray")

    function close() { if (typeof panel.onClose === "function") panel.onClose() }

    EqPanelState {
        id: state
        stores: panel.storeTree
        inWindow: panel.inWindow
        grow: Qt.size(panel.grow.width, panel.grow.height)
        canPop: typeof panel.onPop === "function"
        onCloseRequested: panel.close()
    }

    width: state.panelWidth
    height: column.height
    implicitWidth: width
    implicitHeight: height

    Accessible.role: Accessible.Pane
    Accessible.name: "Equalizer"
    Keys.onPressed: (event) => { event.accepted = state.onKey(event.key, event.modifiers, event.isAutoRepeat, panel.Window.activeFocusItem) }

    // The frame: rounded with a border and a soft shadow in the popover, plain in the window.
    Loader {
        anchors.fill: frame
        active: !panel.inWindow && GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: RectangularGlow {
            y: 24
            glowRadius: 35
            spread: 0
            cornerRadius: 16 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.6)
        }
    }
    Rectangle {
        id: frame
        objectName: "eqPanelFrame"
        anchors.fill: parent
        radius: panel.radius
        color: Eq.panel
        border.width: panel.inWindow ? 0 : 1
        border.color: Eq.border
        // Presses on the panel's empty parts stay in the panel.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Column {
        id: column
        width: parent.width
        readonly property real dimmed: state.on ? 1 : 0.45

        EqPanelHeader {
            objectName: "eqHeader"
            width: parent.width
            panelState: state
            view: panel
        }
        EqPanelSlots {
            objectName: "eqSlots"
            width: parent.width
            panelState: state
            view: panel
            opacity: column.dimmed
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        EqEditingBanner {
            objectName: "eqEditingBanner"
            width: parent.width
            visible: state.editingAnother
            panelState: state
            opacity: column.dimmed
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        Item { width: 1; height: 14 }
        Item {
            width: parent.width
            height: state.plotHeight
            EqPlot {
                id: plot
                objectName: "eqPlot"
                x: 20
                panelState: state
                view: panel
            }
        }
        // Under the plot: the frequency axis, or the graphic values, or nothing while blocked.
        Item {
            objectName: "eqUnderPlot"
            width: parent.width
            height: state.parametric ? 22 : 46
            opacity: column.dimmed
            Behavior on opacity { NumberAnimation { duration: 150 } }
            EqFrequencyAxis {
                objectName: "eqAxis"
                x: 20
                visible: state.parametric || (!state.showSliders && state.points)
                panelState: state
            }
            EqGraphicValues {
                objectName: "eqGraphicValues"
                x: 20
                visible: !state.parametric && state.showSliders
                panelState: state
            }
        }
        EqPanelFooter {
            objectName: "eqFooter"
            width: parent.width
            panelState: state
            trayAvailable: panel.inspectorView !== null
            opacity: column.dimmed
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        // The band tray: the selected band's settings, unfolding from its bottom edge.
        Item {
            id: tray
            objectName: "eqBandTray"
            width: parent.width
            visible: state.trayShown && panel.inspectorView !== null
            height: visible ? (trayBox.height + 16) * state.trayOut : 0
            clip: true
            opacity: column.dimmed
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Item {
                id: trayBox
                x: (parent.width - width) / 2
                y: tray.height - 16 - height
                width: 920 - 40
                height: inspector.item ? inspector.item.implicitHeight : 0
                Loader {
                    id: inspector
                    width: parent.width
                    active: tray.visible
                    sourceComponent: panel.inspectorView
                    onLoaded: {
                        if (item.hasOwnProperty("panelState")) item.panelState = state
                        if (item.hasOwnProperty("band")) item.band = Qt.binding(() => state.selected)
                    }
                }
            }
        }
    }

    // The open menu over a scrim that closes it.
    Rectangle {
        objectName: "eqMenuScrim"
        anchors.fill: parent
        visible: state.menu !== "" && panel.menuAvailable(state.menu)
        radius: panel.radius
        color: Qt.rgba(0, 0, 0, 0.35)
        Accessible.role: Accessible.Button
        Accessible.name: "Close menu"
        Accessible.onPressAction: state.closeMenu()
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: state.closeMenu()
            onWheel: (wheel) => wheel.accepted = true
        }
    }
    Loader {
        objectName: "eqMenu"
        active: state.menu !== "" && panel.menuAvailable(state.menu)
                && (state.menu !== "shape" || (state.shapeBand >= 0 && state.shapeBand < state.bandCount && state.points))
        sourceComponent: active ? panel.menuViews[state.menu] : null
        x: state.menu === "presets" ? 20
           : state.menu === "correction" ? (state.panelWidth - 288) / 2
           : state.menu === "outputs" && item ? state.panelWidth - 20 - item.width : 0
        y: 138
        onLoaded: if (item.hasOwnProperty("panelState")) item.panelState = state
    }

    Component.onCompleted: panel.forceActiveFocus()
    Connections {
        target: panel.Window.window
        function onFrameSwapped() { state.shown() }
    }
    Component.onDestruction: state.closed()
}
