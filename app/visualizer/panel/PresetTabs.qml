import QtQuick
import Kestrand

// The card's three tabs in one pill 32 high: All, Favs and Hidden, of equal width.
Rectangle {
    id: tabs
    objectName: "presetTabs"

    property string shown: "all"
    property var onSelect: null // function (tab name)

    height: 32
    radius: 16
    color: Fx.raised
    readonly property var entries: [{ label: "All", tab: "all" }, { label: "Favs", tab: "favorites" }, { label: "Hidden", tab: "hidden" }]

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: tabs.entries
            FxFocusable {
                id: tab
                required property var modelData
                readonly property bool chosen: tabs.shown === modelData.tab
                objectName: "presetTab." + modelData.tab
                width: (tabs.width - 4) / 3
                height: tabs.height - 4
                accessibleName: modelData.label
                action: () => { if (typeof tabs.onSelect === "function") tabs.onSelect(tab.modelData.tab) }
                Binding {
                    target: tab.focusControl.Accessible
                    property: "selected"
                    value: tab.chosen
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: tab.chosen ? "#28262E" : "transparent"
                    border.width: tab.focused ? 1 : 0
                    border.color: "#A68BFF"
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                FxText {
                    anchors.centerIn: parent
                    style: Fx.derive(Fx.small, 12, undefined, 700)
                    color: tab.chosen ? "#EFEDF3" : tab.hovered ? "#A9A6B1" : "#8C8995"
                    text: tab.modelData.label
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
            }
        }
    }
}
