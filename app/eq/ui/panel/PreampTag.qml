import QtQuick
import Kestrand

// "PRE", the preamp in dB and, while it sets itself, "AUTO".
Row {
    id: tag
    objectName: "preampTag"

    property double db: 0
    property bool auto: false

    Accessible.role: Accessible.StaticText
    Accessible.name: "preamp " + Eq.fmtDb(db) + " dB" + (auto ? ", automatic" : "")

    component Segment: Item {
        id: segment
        property string text: ""
        property font textFont: Eq.font(9.5, 600, true, 0.06)
        property color ink: Eq.mutedGrey
        property color fill: "transparent"
        property color edge: "transparent"
        property bool roundLeft: false
        property bool roundRight: false
        implicitWidth: label.implicitWidth + 10
        implicitHeight: 18
        clip: true
        // Rounded only on the sides asked for: the square half covers the other corners.
        Rectangle {
            x: segment.roundLeft ? 0 : -4
            width: parent.width + (segment.roundLeft ? 0 : 4) + (segment.roundRight ? 0 : 4)
            height: parent.height
            radius: 4
            color: segment.fill
            border.width: segment.edge.a > 0 ? 1 : 0
            border.color: segment.edge
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: segment.text
            textFormat: Text.PlainText
            font: segment.textFont
            lineHeight: 1.0
            color: segment.ink
        }
    }

    Segment {
        text: "PRE"
        fill: Eq.darkGrey
        roundLeft: true
    }
    Segment {
        objectName: "preampValue"
        text: Eq.fmtDb(tag.db) + " dB"
        textFont: Eq.font(11, 500, true)
        ink: Eq.nearWhite
        edge: Eq.darkGrey
        roundRight: !tag.auto
    }
    Segment {
        visible: tag.auto
        text: "AUTO"
        ink: Eq.lightViolet
        fill: Eq.violetDark
        roundRight: true
    }
}
