import QtQuick
import Kestrand

// A segmented control: one segment per option ({ value, label, icon }), the chosen one filled.
// A click reports the segment's value, also for the chosen one. Each label's box is as wide as
// the label set in the chosen weight, so choosing never changes a segment's width. With `expand`
// the segments share the width; without, the control is as wide as its segments.
Rectangle {
    id: seg

    property var options: []
    property var value: undefined
    property var onChanged: null
    property string label: ""
    property bool expand: false
    property real segmentHeight: 28
    property real fontSize: 12.5

    readonly property real inset: segmentHeight >= 30 ? 3 : 2
    readonly property real naturalWidth: segments.naturalWidth + 2 * (inset + 1)
    readonly property var chosenStyle: Kit.style({ size: fontSize, weight: 600 })
    readonly property var restStyle: Kit.style({ size: fontSize, weight: 500 })

    implicitWidth: naturalWidth
    implicitHeight: segmentHeight + 2 * (inset + 1)
    color: Kit.field
    border.width: 1
    border.color: "#26262E"
    radius: segmentHeight >= 36 ? 12 : segmentHeight >= 30 ? 10 : 9
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Row {
        id: segments
        x: seg.inset + 1
        y: seg.inset + 1
        spacing: 2
        readonly property real sideInset: seg.expand ? 6 : 12
        readonly property real naturalWidth: {
            let sum = Math.max(0, seg.options.length - 1) * 2
            for (let i = 0; i < seg.options.length; ++i)
                sum += Kit.textWidth(seg.options[i].label, seg.chosenStyle) + 24 + (seg.options[i].icon ? 20 : 0)
            return sum
        }
        readonly property real share: seg.options.length > 0
                                      ? (seg.width - 2 * (seg.inset + 1) - Math.max(0, seg.options.length - 1) * 2) / seg.options.length
                                      : 0

        Repeater {
            model: seg.options
            KitPressable {
                id: segment
                objectName: "kitSegment"
                required property var modelData
                readonly property bool chosen: modelData.value === seg.value
                readonly property bool hasIcon: modelData.icon !== undefined && modelData.icon !== ""
                readonly property real labelWidth: Kit.textWidth(modelData.label, seg.chosenStyle)
                readonly property color ink: chosen ? "white" : hovered ? Kit.text : "#9A9AA6"
                width: seg.expand ? segments.share
                                  : labelWidth + 2 * segments.sideInset + (hasIcon ? (seg.segmentHeight >= 30 ? 16 : 14) + 6 : 0)
                height: seg.segmentHeight
                radius: 7
                label: modelData.label
                selected: chosen
                onTap: typeof seg.onChanged === "function" ? () => seg.onChanged(segment.modelData.value) : null

                Rectangle {
                    visible: segment.chosen && seg.segmentHeight >= 30
                    y: 1
                    width: parent.width
                    height: parent.height
                    radius: seg.segmentHeight >= 36 ? 9 : 7
                    color: "#66000000"
                }
                Rectangle {
                    anchors.fill: parent
                    radius: seg.segmentHeight >= 36 ? 9 : 7
                    color: segment.chosen ? "#2B2B34" : "transparent"
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * segments.sideInset)
                    spacing: 6
                    FxIcon {
                        visible: segment.hasIcon
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property real side: seg.segmentHeight >= 30 ? 16 : 14
                        width: side
                        height: side
                        size: side
                        icon: segment.hasIcon ? segment.modelData.icon : ""
                        color: segment.ink
                        strokeWidth: 1.75
                    }
                    FxText {
                        objectName: "kitSegmentLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(segment.labelWidth, segment.width - 2 * segments.sideInset
                                        - (segment.hasIcon ? (seg.segmentHeight >= 30 ? 16 : 14) + 6 : 0))
                        horizontalAlignment: Text.AlignHCenter
                        style: segment.chosen ? seg.chosenStyle : seg.restStyle
                        color: segment.ink
                        text: segment.modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Behavior on color { ColorAnimation { duration: 120 } }
                    }
                }
            }
        }
    }
}
