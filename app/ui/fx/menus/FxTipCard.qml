import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The card of a tooltip: a balanced title, an optional detail and action lines with key caps.
Item {
    id: card

    property string message: ""
    property string detail: ""
    property var lines: []

    readonly property bool hasDetail: detail !== ""
    readonly property var titleStyle: Fx.derive(Fx.row, 13, Fx.text, 600)
    readonly property var detailStyle: ({
        font: Fx.derive(Fx.row, 12.5).font, colour: Fx.sub, lineHeight: 12.5 * 1.44
    })
    readonly property real padLeft: hasDetail ? 12 : 10
    readonly property real padTop: hasDetail ? 9 : 6
    readonly property real padRight: hasDetail ? 12 : 10
    readonly property real padBottom: hasDetail ? 10 : 7
    readonly property real maxText: 300 - padLeft - padRight
    readonly property real titleWidth: FxKit.balancedWidth(message, titleStyle.font, maxText)
    readonly property real detailWidth: hasDetail ? FxKit.balancedWidth(detail, detailStyle.font, maxText) : 0

    implicitWidth: Math.min(300, Math.max(padLeft + Math.max(titleWidth, detailWidth) + padRight,
                                          footer.visible ? footer.implicitWidth + 2 : 0))
    implicitHeight: padTop + texts.implicitHeight + padBottom + (footer.visible ? footer.implicitHeight + 1 : 0)
    enabled: false
    Accessible.ignored: true

    Loader {
        active: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: box
        sourceComponent: DropShadow {
            source: box
            verticalOffset: 14
            radius: 36
            samples: 49
            color: "#80000000"
        }
    }

    Rectangle {
        id: box
        anchors.fill: parent
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
        radius: 12
    }

    Column {
        id: texts
        x: card.padLeft
        y: card.padTop
        spacing: 3
        Text {
            objectName: "tipTitle"
            width: card.titleWidth
            text: card.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: card.titleStyle.font
            color: card.titleStyle.colour
            lineHeightMode: Text.FixedHeight
            lineHeight: 18
        }
        Text {
            objectName: "tipDetail"
            visible: card.hasDetail
            width: card.detailWidth
            text: card.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: card.detailStyle.font
            color: card.detailStyle.colour
            lineHeightMode: Text.FixedHeight
            lineHeight: card.detailStyle.lineHeight
        }
    }

    Rectangle {
        id: footer
        visible: card.lines.length > 0
        x: 1
        width: card.width - 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        readonly property real padH: card.hasDetail ? 11 : 9
        implicitHeight: (card.hasDetail ? 7 : 5) + footerLines.implicitHeight + (card.hasDetail ? 8 : 6)
        implicitWidth: padH * 2 + footerLines.widest
        height: implicitHeight
        radius: 11
        color: Qt.rgba(Fx.base.r, Fx.base.g, Fx.base.b, 0.6)
        // The upper corners are square.
        Rectangle {
            width: parent.width
            height: parent.radius
            color: parent.color
        }
        Column {
            id: footerLines
            x: footer.padH
            y: card.hasDetail ? 7 : 5
            width: footer.width - 2 * footer.padH
            // What the widest line needs (its label, the gap and its key caps): the card makes
            // room for it.
            readonly property real widest: {
                let widest = 0
                for (let i = 0; i < footerRepeater.count; ++i) {
                    const line = footerRepeater.itemAt(i)
                    if (line) widest = Math.max(widest, line.implicitWidth)
                }
                return widest
            }
            Repeater {
                id: footerRepeater
                model: card.lines
                Item {
                    width: footerLines.width
                    implicitWidth: lineLabel.implicitWidth + 18 + keys.implicitWidth
                    implicitHeight: Math.max(lineLabel.implicitHeight, keys.implicitHeight) + 5
                    height: implicitHeight
                    FxText {
                        id: lineLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - 18 - keys.width)
                        style: Fx.derive(Fx.row, 12, Fx.sub)
                        text: modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FxKbd {
                        id: keys
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        keys: modelData.keys
                    }
                }
            }
        }
    }
}
