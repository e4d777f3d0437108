import QtQuick
import Kestrand

// A settings page's heading and description, and, while anything on the page is changed, the
// pill with the count and the reset button (which reads "Click again to reset" while confirming).
// At 480 and wider the pill stands to the right of the heading, narrower under it.
Item {
    id: header

    property string title: ""
    property string desc: ""
    property int changed: 0
    property bool confirming: false
    property var onResetAll: null

    readonly property bool wide: width >= 480
    readonly property bool pillShown: changed >= 1

    implicitWidth: 640
    implicitHeight: wide || !pillShown ? Math.max(heading.height, pillShown ? pill.height : 0)
                                        : heading.height + 16 + pill.height

    Column {
        id: heading
        width: header.pillShown && header.wide ? header.width - pill.width - 24 : header.width
        spacing: 6
        FxText {
            objectName: "kitPageTitle"
            width: parent.width
            style: Kit.style({ size: 24, weight: 650, height: 1.2, tracking: -0.02 })
            text: header.title
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        FxText {
            objectName: "kitPageDesc"
            visible: header.desc !== ""
            width: parent.width
            style: Kit.style({ size: 13.5, color: Kit.desc, height: 1.5 })
            text: header.desc
            wrapMode: Text.Wrap
        }
    }

    Rectangle {
        id: pill
        objectName: "settings.changed"
        visible: header.pillShown
        x: header.wide ? header.width - width : 0
        y: header.wide ? 0 : heading.height + 16
        width: pillRow.implicitWidth + 12 + 3
        height: 32
        radius: 16
        color: "#17142A"
        border.width: 1
        border.color: "#2E2850"
        Row {
            id: pillRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            KitDot { anchors.verticalCenter: parent.verticalCenter }
            FxText {
                objectName: "settingsChangedCount"
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.style({ size: 12.5, weight: 500, color: Kit.paleAccent, tabular: true })
                text: header.changed + " changed"
            }
            KitButton {
                objectName: "settings.resetAll"
                anchors.verticalCenter: parent.verticalCenter
                kind: "quiet"
                text: header.confirming ? "Click again to reset" : "Reset all"
                onTap: header.onResetAll
            }
        }
    }
}
