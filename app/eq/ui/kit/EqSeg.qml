import QtQuick
import Kestrand

// A segmented choice of one value among a few: the option equal to `value` shows chosen. Each
// option is `{ value, label, glyph, semantics, tip }`; an option with a glyph shows it instead
// of its label. Without `onChanged` no option reacts.
Rectangle {
    id: seg

    property var options: []
    property var value
    property var onChanged: null // function(value)
    property string label: ""
    property real optionHeight: 28
    property real padding: 12
    property real optionRadius: 7
    property real size: 12.5
    property bool mono: false
    property bool expand: false

    implicitHeight: optionHeight + 6
    implicitWidth: row.implicitWidth + 6
    radius: 9
    color: Eq.plot
    border.width: 1
    border.color: Eq.border

    Accessible.role: Accessible.Grouping
    Accessible.name: seg.label

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            model: seg.options
            EqPress {
                id: option
                required property var modelData
                required property int index
                readonly property bool chosen: seg.value === modelData.value
                objectName: "eqSegOption"
                width: seg.expand ? (seg.width - 6 - 2 * (seg.options.length - 1)) / seg.options.length
                                  : content.implicitWidth + 2 * seg.padding
                height: seg.optionHeight
                radius: seg.optionRadius
                inset: 0
                label: modelData.semantics !== undefined ? modelData.semantics : modelData.label
                tip: modelData.tip !== undefined ? modelData.tip : ""
                selected: chosen
                onPress: typeof seg.onChanged === "function" ? () => seg.onChanged(option.modelData.value) : null

                Rectangle {
                    anchors.fill: parent
                    radius: seg.optionRadius
                    color: option.chosen ? Eq.raisedHigh : (option.hovered ? Eq.raised : "transparent")
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                Item {
                    id: content
                    anchors.centerIn: parent
                    implicitWidth: option.modelData.glyph !== undefined ? seg.size + 3 : text.implicitWidth
                    implicitHeight: seg.size + 3
                    width: implicitWidth
                    height: implicitHeight
                    Text {
                        id: text
                        Accessible.ignored: true
                        anchors.centerIn: parent
                        visible: option.modelData.glyph === undefined
                        text: option.modelData.label
                        textFormat: Text.PlainText
                        font: Eq.font(seg.size, 500, seg.mono)
                        color: option.chosen ? "white" : Eq.dimGrey
                    }
                    EqGlyph {
                        anchors.fill: parent
                        visible: option.modelData.glyph !== undefined
                        glyph: option.modelData.glyph !== undefined ? option.modelData.glyph : ""
                        size: seg.size + 3
                        color: option.chosen ? "white" : Eq.dimGrey
                    }
                }
            }
        }
    }
}
