import QtQuick
import Kestrand

// A status pill in a tone ("ok", "neutral", "accent", "warn"), with an optional dot.
Rectangle {
    id: status

    property string text: ""
    property string tone: "neutral"
    property bool dot: false
    property real maxTextWidth: -1 // below 0: the text's own width; else cut at it with an ellipsis
    readonly property var colours: Kit.tone(tone)

    implicitHeight: 20
    implicitWidth: content.implicitWidth + 16
    radius: 10
    color: colours.statusFill
    border.width: colours.statusBorder.a > 0 ? 1 : 0
    border.color: colours.statusBorder

    Row {
        id: content
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        KitDot {
            visible: status.dot
            anchors.verticalCenter: parent.verticalCenter
            dotColor: status.colours.statusDot
        }
        FxText {
            anchors.verticalCenter: parent.verticalCenter
            width: status.maxTextWidth >= 0 ? Math.min(implicitWidth, status.maxTextWidth) : implicitWidth
            elide: Text.ElideRight
            style: Kit.style({ size: 11, weight: 600, color: status.colours.statusText, height: 1, tabular: true })
            text: status.text
        }
    }
}
