import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The box of a menu or flyout: raised fill, a line border, radius 12 and a deep shadow, its lines
// 7 px inside the edge in a scroll view. As wide as its widest line, within minWidth and 360.
Item {
    id: box

    property var entries: []
    property real minWidth: 236
    property real maxWidth: 1e9
    property real maxHeight: 1e9
    property string openLabel: ""
    signal lineHovered(var entry, Item line)
    signal lineLeft(var entry, Item line)
    signal lineChosen(var entry, Item line)
    readonly property alias contentY: scroller.contentY
    readonly property alias lines: lineRepeater

    readonly property real widest: {
        let most = 0
        for (let i = 0; i < lineRepeater.count; ++i) {
            const item = lineRepeater.itemAt(i)
            if (item) most = Math.max(most, item.needed)
        }
        return most
    }
    // The size the lines ask for; the box is cut to its limits and scrolls beyond them.
    readonly property real wantedWidth: FxMenuHost.boxWidth(widest + 14, minWidth)
    readonly property real wantedHeight: column.implicitHeight + 14
    implicitWidth: Math.min(maxWidth, wantedWidth)
    implicitHeight: Math.min(maxHeight, wantedHeight)
    width: implicitWidth
    height: implicitHeight

    // The line of a flyout, by its label.
    function lineLabelled(label) {
        for (let i = 0; i < lineRepeater.count; ++i) {
            const item = lineRepeater.itemAt(i)
            if (item && item.hasSubmenu && item.label === label) return item
        }
        return null
    }

    Loader {
        active: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: frame
        sourceComponent: DropShadow {
            source: frame
            verticalOffset: 14
            radius: 36
            samples: 49
            color: "#73000000"
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
        radius: 12
    }

    // Presses on the box never reach what lies under the menu.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 7
        contentHeight: column.implicitHeight
        clip: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            width: scroller.width
            Repeater {
                id: lineRepeater
                model: box.entries ? box.entries.length : 0
                FxMenuItem {
                    objectName: "menuLine"
                    readonly property var entryData: box.entries[index]
                    width: column.width
                    entry: entryData
                    flyoutOpen: hasSubmenu && box.openLabel !== "" && box.openLabel === label
                    onPointerEntered: box.lineHovered(entryData, this)
                    onPointerLeft: box.lineLeft(entryData, this)
                    onChosen: box.lineChosen(entryData, this)
                }
            }
        }
    }
}
