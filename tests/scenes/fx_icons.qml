import QtQuick
import Kestrand

// Every icon of the set with its name, at 18 px and at 24 px.
Rectangle {
    width: 1180
    height: 40 + Math.ceil(Fx.iconNames.length / 8) * 56
    color: Fx.base
    Grid {
        x: 20
        y: 20
        columns: 8
        columnSpacing: 0
        rowSpacing: 0
        Repeater {
            model: Fx.iconNames
            Item {
                width: 142
                height: 56
                Row {
                    spacing: 10
                    anchors.verticalCenter: parent.verticalCenter
                    FxIcon { icon: modelData; size: 18; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                    FxIcon { icon: modelData; size: 24; width: 24; height: 24; color: Fx.text; anchors.verticalCenter: parent.verticalCenter }
                    FxText { style: Fx.rowSub; text: modelData; width: 80; elide: Text.ElideRight
                             anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
}
