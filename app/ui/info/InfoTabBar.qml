import QtQuick
import Kestrand

// The pages of an info frame as tabs 22 apart over a thin line: the chosen one in the primary
// colour and underlined, one under the pointer in the secondary colour. Without a select action
// the tabs do nothing.
Item {
    id: bar

    property var names: []
    property int selected: 0
    property var select: null // function (index), or null

    implicitHeight: 41
    implicitWidth: tabs.width

    Row {
        id: tabs
        spacing: 22
        Accessible.role: Accessible.PageTabList
        Accessible.name: bar.Accessible.name
        Repeater {
            model: bar.names
            delegate: FxFocusable {
                id: tab
                objectName: "editTab_" + modelData
                readonly property bool chosen: bar.selected === index
                width: tabText.implicitWidth
                height: 40
                accessibleName: modelData
                action: bar.select ? () => bar.select(index) : null
                FxText {
                    id: tabText
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.row, 13, tab.chosen ? Fx.text : tab.hovered ? Fx.sub : Fx.dim, 500)
                    text: modelData
                }
                Rectangle {
                    visible: tab.chosen
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    color: Fx.text
                }
                FxFocusRing { shown: tab.focused; radius: 4 }
            }
        }
    }
    Rectangle {
        y: 40
        width: parent.width
        height: 1
        color: Fx.divider
    }
}
