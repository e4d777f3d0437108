import QtQuick
import Kestrand

// One scope tab: its label, semi-bold on a filled background while it is the scope shown. The
// here tab is tinted with the accent and leads with the page's picture (a playlist icon without
// one).
Item {
    id: tabItem
    objectName: "scopeTab"

    property var tab: ({})
    property string art: ""
    signal chosen()

    readonly property bool shown: tab.shown === true
    readonly property bool here: tab.here === true
    implicitWidth: face.width
    implicitHeight: 26

    Rectangle {
        id: face
        height: 26
        width: content.width + 20
        radius: 8
        color: tabItem.here ? Qt.rgba(Fx.accent.r, Fx.accent.g, Fx.accent.b, tabItem.shown ? 0.32 : 0.14)
                            : tabItem.shown ? Fx.raisedHigh : (area.containsMouse ? Fx.raised : "transparent")
        Row {
            id: content
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Item {
                visible: tabItem.here
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                FxArt {
                    anchors.fill: parent
                    visible: tabItem.art !== ""
                    address: tabItem.art
                    radius: 3
                    glyph: "listMusic"
                    decodeWidth: 32
                }
                FxIcon {
                    anchors.centerIn: parent
                    visible: tabItem.art === ""
                    icon: "listMusic"
                    size: 14
                    color: Fx.accentSoft
                }
            }
            FxText {
                objectName: "tabLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 220)
                elide: Text.ElideRight
                style: Fx.derive(Fx.row, 12, tabItem.here ? Fx.accentSoft : (tabItem.shown ? Fx.text : Fx.sub),
                                 tabItem.shown ? 600 : 400)
                text: tabItem.tab.label || ""
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tabItem.chosen()
        }
    }
}
