import QtQuick
import Kestrand

// A result of the rule picker: the label with the typed text drawn heavier, the detail, and
// either "Already shown"/"Already hidden" (not pressable) or a plus while highlighted.
KitPressable {
    id: row

    property var result: ({})
    property var onChoose: null

    readonly property bool ruled: result.ruled === true
    readonly property bool lit: !ruled && (result.highlighted === true || hovered)
    objectName: "ksResult:" + (result.label || "")
    implicitHeight: 44
    radius: 9
    label: ruled ? "" : (result.label || "")
    onTap: ruled ? null : onChoose

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: row.lit ? "#22212A" : "transparent"
    }
    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 24 - trailing.width - 8
        spacing: 8
        // The label in one line at most 70% of the row: the part where it is cut ends with an
        // ellipsis, the match included.
        Row {
            id: labelRow
            readonly property real room: parent.width * 0.7
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            FxText {
                id: beforeText
                width: Math.min(implicitWidth, labelRow.room)
                elide: Text.ElideRight
                style: Kit.style({ size: 13.5, color: row.ruled ? Kit.dim : Kit.desc })
                text: row.result.before || ""
            }
            FxText {
                id: matchText
                objectName: "ksResultMatch"
                visible: width > 0
                width: Math.max(0, Math.min(implicitWidth, labelRow.room - beforeText.width))
                elide: Text.ElideRight
                style: Kit.style({ size: 13.5, weight: 600, color: row.ruled ? Kit.dim : Kit.text })
                text: row.result.match || ""
            }
            FxText {
                visible: width > 0
                width: Math.max(0, Math.min(implicitWidth, labelRow.room - beforeText.width - matchText.width))
                elide: Text.ElideRight
                style: Kit.style({ size: 13.5, color: row.ruled ? Kit.dim : Kit.desc })
                text: row.result.after || ""
            }
        }
        FxText {
            visible: (row.result.detail || "") !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - labelRow.width - 8
            elide: Text.ElideRight
            style: Kit.style({ size: 12, color: Kit.dim })
            text: row.result.detail || ""
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.ruled ? ruledText.implicitWidth : 16
        height: 16
        FxText {
            id: ruledText
            objectName: "ksResultRuled"
            visible: row.ruled
            anchors.verticalCenter: parent.verticalCenter
            style: Kit.style({ size: 12, color: Kit.dim })
            text: row.result.ruledText || ""
        }
        FxIcon {
            visible: row.lit
            width: 16; height: 16; size: 16
            icon: "plus"
            color: Kit.text
        }
    }
}
