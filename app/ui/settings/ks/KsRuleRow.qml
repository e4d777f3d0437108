import QtQuick
import Kestrand

// One visibility rule: its Show or Hide pill (a tap flips it), the item's name and kind, and a
// remove button.
Item {
    id: row

    property var rule: ({})
    property bool enabled_: true
    property var onToggle: null
    property var onRemove: null

    objectName: "ksRuleRow:" + (rule.key || "")
    implicitHeight: Math.max(60, texts.height + 20)

    KitPressable {
        id: pill
        objectName: "ksRulePill"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(76, pillRow.implicitWidth + 20)
        height: 28
        radius: 14
        label: row.rule.pillLabel || ""
        onTap: row.enabled_ ? row.onToggle : null
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: pill.hovered ? "#33313A" : "#26242D"
            Behavior on color { ColorAnimation { duration: 120 } }
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            FxIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14; size: 14
                icon: row.rule.show ? "eye" : "eyeOff"
                color: Kit.text
            }
            FxText {
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.style({ size: 12.5, weight: 550 })
                text: row.rule.pill || ""
            }
        }
    }
    Column {
        id: texts
        x: pill.x + pill.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - remove.width - 20
        spacing: 2
        FxText {
            objectName: "ksRuleName"
            width: parent.width
            elide: Text.ElideRight
            style: Kit.style({ size: 14, weight: 500 })
            text: row.rule.name || ""
        }
        FxText {
            width: parent.width
            style: Kit.style({ size: 12, color: Kit.dim })
            text: row.rule.kindLabel || ""
        }
    }
    KsIconButton {
        id: remove
        objectName: "ksRuleRemove"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        icon: "x"
        label: row.rule.removeLabel || ""
        onTap: row.enabled_ ? row.onRemove : null
    }
}
