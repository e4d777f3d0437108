import QtQuick
import Kestrand

// The compact player's equalizer pill: its left half turns the equalizer on or off, its right
// half shows the preset in use and opens the quick menu above itself.
Rectangle {
    id: pill
    objectName: "eqSplitPill"

    property real maxLabelWidth: 60
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: mini

    EqMiniState {
        id: mini
        stores: pill.storeTree
    }

    implicitWidth: halves.implicitWidth + 2
    implicitHeight: 32
    width: implicitWidth
    height: 32
    radius: 16
    clip: true
    color: mini.on ? Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.10) : Eq.raised
    border.width: 1
    border.color: mini.on ? Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.40) : Eq.darkGrey

    // Opens the quick menu against the right half; nothing while it is not laid out.
    function openMenu() {
        if (right.width <= 0 || !right.Window.window) return null
        const box = right.mapToItem(null, 0, 0, right.width, right.height)
        return FxMenuHost.show(right, mini.menuPoint(box), pill.entries(),
                               { minWidth: 240, listenable: mini, rebuild: () => pill.entries() })
    }
    function entries() {
        const lines = mini.menuLines()
        const list = []
        for (const line of lines) {
            switch (line.kind) {
            case "switch":
                list.push({ label: line.label, keepOpen: true, trailing: quickSwitch, onTap: () => mini.toggle() })
                break
            case "header":
                list.push({ header: true, label: line.label })
                break
            case "divider":
                list.push({ divider: true })
                break
            case "preset": {
                const name = line.label
                list.push({ label: name, checked: line.checked, trailing: line.checked ? check : null,
                            onTap: () => mini.pick(name) })
                break
            }
            case "open":
                list.push({ label: line.label, onTap: () => EqPopover.show() })
                break
            }
        }
        return list
    }

    Component {
        id: quickSwitch
        EqSwitch {
            objectName: "eqQuickSwitch"
            width: 34
            height: 20
            knob: 14
            gap: 3
            power: true
            label: "Equalizer on"
            value: mini.on
            enabled: false
        }
    }
    Component {
        id: check
        EqGlyph {
            objectName: "eqQuickCheck"
            width: 13
            height: 13
            size: 13
            strokeWidth: 2
            path: "M20 6 9 17l-5-5"
            color: Eq.paleViolet
        }
    }

    Row {
        id: halves
        x: 1
        y: 1
        height: 30

        EqPress {
            id: left
            objectName: "eqPillToggle"
            width: leftContent.implicitWidth + 20
            height: 30
            radius: 999
            inset: -2
            toggled: mini.on
            label: mini.toggleLabel
            onPress: () => mini.toggle()
            Rectangle {
                anchors.fill: parent
                color: left.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
            }
            Row {
                id: leftContent
                anchors.centerIn: parent
                spacing: 6
                EqDot {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    color: mini.on ? Eq.lime : Eq.mutedGrey
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "EQ"
                    textFormat: Text.PlainText
                    font: Eq.font(11.5, 600, true)
                    color: mini.on ? Eq.lime : Eq.mutedGrey
                }
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 16
            color: Eq.darkGrey
        }
        EqPress {
            id: right
            objectName: "eqPillPreset"
            width: rightContent.implicitWidth + 20
            height: 30
            radius: 999
            inset: -2
            label: mini.presetLabel
            onPress: () => pill.openMenu()
            Rectangle {
                anchors.fill: parent
                color: right.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
            }
            Row {
                id: rightContent
                anchors.centerIn: parent
                spacing: 6
                Text {
                    objectName: "eqPillPresetName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, pill.maxLabelWidth)
                    text: mini.presetName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Eq.font(12.5, 500)
                    color: Eq.nearWhite
                }
                EqGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    size: 12
                    strokeWidth: 2
                    path: "M6 9l6 6 6-6"
                    color: Eq.mutedGrey
                }
            }
        }
    }
}
