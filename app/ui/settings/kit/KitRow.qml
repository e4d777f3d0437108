import QtQuick
import Kestrand

// One settings row: the label with its change dot and notices, the description, the control at
// the right or under the text, the reset button in its slot, a block note, and a view below.
// The control goes under the text when the row asks for it, or when a control wider than 40
// leaves the text less than 180; stacked and wider than the row, `narrow` stands in for it. A
// blocked row dims its text and controls (not its reset button or note). A flashed row is tinted.
Rectangle {
    id: row

    property string label: ""
    property string desc: ""
    property bool modified: false
    property var tags: [] // [{ text, icon }]
    property var onReset: null
    property string resetTip: ""
    property Component control: null
    property real controlWidth: -1 // below 0: none given
    property string density: "normal"
    property var blocked: null // { text, linkLabel, onLink }
    property bool flash: false
    property Component below: null
    property bool stacked: false
    property Component narrow: null
    property bool keepResetSlot: false
    property bool alignToWell: false

    readonly property var insets: Kit.rowInsets(density, alignToWell)
    readonly property real innerWidth: Math.max(0, width - insets.left - insets.right)
    readonly property bool resetShown: modified && typeof onReset === "function"
    readonly property bool resetSlot: keepResetSlot || resetShown
    readonly property var placement: Kit.rowPlacement(innerWidth, control !== null, controlWidth, resetSlot, stacked,
                                                      narrow !== null)
    readonly property bool inline: control !== null && !placement.stacked
    readonly property real controlShownWidth: !inline ? 0
                                              : controlWidth >= 0 ? controlWidth
                                              : Math.min(innerWidth * 0.4, controlBox.item ? controlBox.item.implicitWidth : 0)
    readonly property real textWidth: inline ? innerWidth - 12 - (resetSlot ? 34 : 0) - controlShownWidth
                                             : innerWidth - (resetSlot ? 42 : 0)
    readonly property var labelStyle: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
    readonly property alias textBlock: textBlock

    implicitWidth: 560
    implicitHeight: Math.max(insets.minHeight, content.height + 2 * insets.vertical)
    color: flash ? "#1A7C5CFF" : "transparent"
    Behavior on color { ColorAnimation { duration: 300 } }

    Column {
        id: content
        x: row.insets.left
        y: row.insets.vertical + (row.insets.minHeight > 0
                                  ? Math.max(0, (row.insets.minHeight - 2 * row.insets.vertical - implicitHeight) / 2) : 0)
        width: row.innerWidth
        spacing: 0

        Item {
            id: line
            width: parent.width
            height: Math.max(textColumn.height, row.inline ? controlBox.height : 0, row.resetSlot ? 30 : 0)

            // The text block, then its block note.
            Column {
                id: textColumn
                width: row.textWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Column {
                    id: textBlock
                    objectName: "kitRowText"
                    width: parent.width
                    opacity: row.blocked ? 0.42 : 1
                    enabled: !row.blocked
                    Flow {
                        id: head
                        width: parent.width
                        spacing: 8
                        Item {
                            id: headUnit
                            width: Math.min(labelText.implicitWidth, head.width - 14) + 14
                            height: labelText.height
                            FxText {
                                id: labelText
                                objectName: "kitRowLabel"
                                width: Math.min(implicitWidth, head.width - 14)
                                style: row.labelStyle
                                text: row.label
                                wrapMode: Text.Wrap
                                verticalAlignment: Text.AlignTop
                            }
                            KitDot {
                                objectName: "kitRowDot"
                                visible: row.modified
                                x: labelText.width + 8
                                y: (Math.min(labelText.height, row.labelStyle.lineHeight) - height) / 2
                            }
                        }
                        Repeater {
                            model: row.tags
                            KitNotice {
                                required property var modelData
                                text: modelData.text
                                icon: modelData.icon || ""
                                maxWidth: head.width
                                y: (row.labelStyle.lineHeight - height) / 2
                            }
                        }
                    }
                    Item { width: 1; height: row.desc !== "" ? (row.tags.length > 0 ? 5 : 3) : 0 }
                    FxText {
                        objectName: "kitRowDesc"
                        visible: row.desc !== ""
                        width: parent.width
                        style: Kit.descStyle
                        text: row.desc
                        wrapMode: Text.Wrap
                        verticalAlignment: Text.AlignTop
                    }
                }
                KitBlocked {
                    objectName: "kitRowBlocked"
                    visible: row.blocked !== null && row.blocked !== undefined
                    width: parent.width
                    text: visible ? row.blocked.text : ""
                    linkLabel: visible && row.blocked.linkLabel ? row.blocked.linkLabel : ""
                    onLink: visible ? row.blocked.onLink : null
                }
            }

            // The reset slot, then the control.
            Item {
                id: slot
                objectName: "kitRowResetSlot"
                visible: row.resetSlot
                width: 30
                height: 30
                x: row.inline ? parent.width - row.controlShownWidth - 4 - 30 : parent.width - 30
                anchors.verticalCenter: row.inline ? parent.verticalCenter : undefined
                y: row.inline ? 0 : Math.max(0, (Math.min(textColumn.height, row.labelStyle.lineHeight) - 30) / 2)
                KitIconButton {
                    objectName: "kitRowReset"
                    visible: row.resetShown
                    anchors.fill: parent
                    icon: "reset"
                    label: "Reset " + row.label + " to default"
                    tooltip: row.resetTip !== "" ? row.resetTip : "Reset to default"
                    onTap: row.resetShown ? row.onReset : null
                }
            }
            Loader {
                id: controlBox
                objectName: "kitRowControl"
                active: row.control !== null && row.inline
                sourceComponent: row.control
                x: parent.width - width
                width: row.controlShownWidth
                anchors.verticalCenter: parent.verticalCenter
                opacity: row.blocked ? 0.42 : 1
                enabled: !row.blocked
            }
        }

        // The control under the text, or the narrow select in its place.
        Item { width: 1; height: stackedBox.active ? 12 : 0 }
        Loader {
            id: stackedBox
            objectName: "kitRowStackedControl"
            active: row.control !== null && !row.inline
            sourceComponent: row.placement.narrow ? row.narrow : row.control
            // Its own width, narrowed only when it would pass the row's edge (resizing a control
            // that fits would feed its width back into itself).
            width: item && item.implicitWidth > parent.width ? parent.width : undefined
            opacity: row.blocked ? 0.42 : 1
            enabled: !row.blocked
        }
        Item { width: 1; height: belowBox.active ? 14 : 0 }
        Loader {
            id: belowBox
            objectName: "kitRowBelow"
            active: row.below !== null
            sourceComponent: row.below
            width: parent.width
            opacity: row.blocked ? 0.42 : 1
            enabled: !row.blocked
        }
    }
}
