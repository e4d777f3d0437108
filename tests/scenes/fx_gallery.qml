import QtQuick
import QtQuick.Controls.Material
import Kestrand

// Every small control of the kit in each state: rest, hover, pressed, focused, disabled and
// checked (primary, selected or active).
Rectangle {
    id: gallery
    width: 1180
    height: 1000
    color: Fx.base
    Material.theme: Material.Dark
    Material.accent: Fx.material.primary
    Material.background: Fx.material.pageBackground
    Material.foreground: Fx.material.onSurface
    // The spinners turn for ever.
    readonly property bool endless: true

    readonly property var stateNames: ["rest", "hover", "pressed", "focused", "disabled", "checked"]

    component StateRow: Row {
        id: stateRow
        property string title: ""
        property Component cell: null
        readonly property var stateNames: ["rest", "hover", "pressed", "focused", "disabled", "checked"]
        function noop() {}
        height: 44
        FxText {
            width: 150
            height: 44
            style: Fx.rowSub
            text: stateRow.title
        }
        Repeater {
            model: stateRow.stateNames
            Item {
                width: 165
                height: 44
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: stateRow.cell
                    readonly property string preview: modelData === "hover" || modelData === "pressed"
                                                      || modelData === "focused" ? modelData : ""
                    readonly property bool on: modelData === "checked"
                    readonly property var act: modelData === "disabled" ? null : stateRow.noop
                }
            }
        }
    }


    Column {
        x: 24
        y: 20
        spacing: 14

        Row {
            spacing: 0
            Item { width: 150; height: 20 }
            Repeater {
                model: gallery.stateNames
                FxLabel { width: 165; label: modelData }
            }
        }

        StateRow {
            title: "Pill"
            cell: FxPill { label: "Shuffle"; preview: parent.preview; selected: parent.on; action: parent.act }
        }
        StateRow {
            title: "Pill, primary, icon"
            cell: FxPill { label: "Play"; icon: "play"; primary: true; preview: parent.preview; action: parent.act }
        }
        StateRow {
            title: "Pill, compact"
            cell: FxPill { label: "Add folder"; icon: "folderPlus"; compact: true; height: 30
                           preview: parent.preview; selected: parent.on; action: parent.act }
        }
        StateRow {
            title: "Icon button"
            cell: FxIconButton { icon: "shuffle"; preview: parent.preview; active: parent.on; action: parent.act }
        }
        StateRow {
            title: "Outlined, badge"
            cell: FxIconButton { icon: "listMusic"; outlined: true; boxSize: 36; preview: parent.preview
                                 active: parent.on; action: parent.act
                                 badge: Rectangle { width: 8; height: 8; radius: 4; color: Fx.rose } }
        }
        StateRow {
            title: "Filled"
            cell: FxIconButton { icon: "pause"; filled: true; boxSize: 36; preview: parent.preview
                                 active: parent.on; action: parent.act }
        }
        StateRow {
            title: "Overlay text"
            cell: Row {
                spacing: 8
                property string preview: parent.preview
                FxIconButton { icon: "forward"; overlayText: "30"; preview: parent.preview; active: parent.parent.on
                               action: parent.parent.act }
                FxIconButton { icon: "none"; overlayText: "1.25×"; preview: parent.preview; active: parent.parent.on
                               action: parent.parent.act }
            }
        }
        StateRow {
            title: "Chip"
            cell: FxChip { label: "Den NAS"; count: "1,204"; libraryColor: "#4FD6C0"; selected: parent.on
                           action: parent.act }
        }
        StateRow {
            title: "Chip, dashed"
            cell: FxChip { label: "Add a source"; dashed: true; selected: parent.on; action: parent.act
                           leading: FxIcon { icon: "plus"; size: 14; width: 14; height: 14; color: Fx.dim } }
        }
        StateRow {
            title: "Check box 16 / 20"
            cell: Row {
                spacing: 10
                FxCheckBox { size: 16; checked: parent.parent.on; action: parent.parent.act }
                FxCheckBox { size: 20; checked: parent.parent.on; action: parent.parent.act }
                FxCheckBox { size: 20; mixed: parent.parent.on; action: parent.parent.act }
            }
        }
        StateRow {
            title: "Dots and LEDs"
            cell: Row {
                spacing: 10
                LibraryDot { dotColor: "#FFA35C"; on: parent.parent.on; anchors.verticalCenter: parent.verticalCenter }
                LibraryLed { ledColor: "#FFA35C"; on: parent.parent.on; anchors.verticalCenter: parent.verticalCenter }
                LibraryLed { ledColor: "#7DB7FF"; on: parent.parent.on; size: 10; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        StateRow {
            title: "Play circle"
            cell: Row {
                spacing: 10
                FxPlayCircle { size: 22; action: parent.parent.act; anchors.verticalCenter: parent.verticalCenter }
                FxPlayCircle { size: 28; action: parent.parent.act; anchors.verticalCenter: parent.verticalCenter }
                FxPlayCircle { size: 42; action: parent.parent.act; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Row {
            spacing: 28
            height: 60
            Column {
                spacing: 6
                FxLabel { label: "Key caps" }
                FxKbd { keys: "Ctrl+Shift+P" }
            }
            Column {
                spacing: 6
                FxLabel { label: "Off badge" }
                Row {
                    spacing: 8
                    OffBadge {}
                    Rectangle {
                        width: 60; height: 22; radius: 4
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#c06a3c" }
                            GradientStop { position: 1; color: "#3c6ac0" }
                        }
                        OffBadge { anchors.centerIn: parent; onArt: true }
                    }
                }
            }
            Column {
                spacing: 6
                FxLabel { label: "Mono" }
                Mono { text: "24/96 · 1,411 kbps"; size: 11 }
            }
            Column {
                spacing: 6
                FxLabel { label: "Slider" }
                FxSlider { width: 180; from: 120; to: 260; value: 180; color: Fx.accent }
            }
            Column {
                spacing: 6
                FxLabel { label: "Spinners" }
                Row {
                    spacing: 12
                    FxSpinner { size: 16 }
                    FxSpinner { size: 22; stroke: 2; color: Fx.dim }
                }
            }
            Column {
                spacing: 6
                FxLabel { label: "Tooltip" }
                FxTipCard {
                    message: "Set the equalizer by dragging a band"
                    detail: "Each output device keeps its own profile."
                    lines: [{ label: "Set", keys: "Drag" }, { label: "Reset", keys: "Double-click" }]
                    width: implicitWidth
                    height: implicitHeight
                }
            }
        }
    }

    Row {
        x: 24
        y: 880
        spacing: 16
        ShellCard {
            width: 300
            height: 100
            FxEmpty { anchors.fill: parent; title: "No playlists yet"; hint: "Make one from any track's menu." }
        }
        ShellCard {
            width: 300
            height: 100
            FxError { anchors.fill: parent; error: ({ title: "Can't reach Den NAS", hint: "" }) }
        }
        ShellCard {
            width: 300
            height: 100
            FxLoading { anchors.fill: parent }
        }
    }
}
