import QtQuick
import Kestrand

// The column headings over a track list: "#" over the numbers, one upper-cased label per visible
// column (the sort column in accentSoft with its direction's chevron) and an empty cell over the
// rows' menu buttons. A tap sorts by its column ("#" takes the next step of the sort column's
// cycle while there is one); a right press or a long press opens the columns menu. "#" (while
// the list is sorted) and each column's heading are Tab stops with the focus ring, Space or Enter
// sorting as a tap does.
Item {
    id: header

    property var columns: ["title", "artist", "album", "duration"]
    property string sortColumn: ""
    property bool ascending: true
    property var sort: null   // (column)
    property var menu: null   // (global point, column or "")

    readonly property real innerWidth: Math.max(0, width - 16 - 44 - 36)
    readonly property var widths: FxViews.trackColumnWidths(columns, innerWidth)
    readonly property var labelStyle: Fx.label

    implicitHeight: 32
    height: 32

    Row {
        x: 8
        width: header.width - 16
        height: header.height

        FxFocusable {
            id: number
            objectName: "headingNumber"
            width: 44
            height: parent.height
            takesClicks: false
            accessibleName: "#"
            action: header.sortColumn !== "" && typeof header.sort === "function" ? () => number.step() : null
            // A step back to the list's own order leaves "#" without an action: its keys go on to
            // the first heading.
            function step() {
                const held = number.hasActiveFocus
                header.sort(header.sortColumn)
                const first = headings.itemAt(0)
                if (held && !number.hasActiveFocus && first) first.focusControl.forceActiveFocus(Qt.TabFocusReason)
            }
            Mono {
                objectName: "headerNumber"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 11
                tint: Fx.dim
                text: "#"
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: header.sortColumn !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: (mouse) => {
                    if (mouse.button === Qt.LeftButton && header.sortColumn !== "" && typeof header.sort === "function")
                        header.sort(header.sortColumn)
                }
                onPressed: (mouse) => {
                    if (mouse.button === Qt.RightButton && typeof header.menu === "function")
                        header.menu(mapToGlobal(mouse.x, mouse.y), "")
                }
            }
            FxFocusRing {
                shown: number.focused
                radius: 4
            }
        }

        Repeater {
            id: headings
            model: header.columns
            FxFocusable {
                id: heading
                objectName: "heading_" + modelData
                takesClicks: false
                accessibleName: cell.text
                action: typeof header.sort === "function" ? () => header.sort(modelData) : null
                readonly property var cell: FxViews.trackHeading(modelData, header.sortColumn, header.ascending,
                                                                 header.columns)
                readonly property bool fixed: FxViews.trackColumnFixed(modelData)
                width: header.widths[index] !== undefined ? header.widths[index] : 0
                height: header.height
                clip: true

                Row {
                    id: labelRow
                    width: heading.fixed ? heading.width : Math.max(0, heading.width - 12)
                    height: parent.height
                    layoutDirection: heading.cell.alignRight ? Qt.RightToLeft : Qt.LeftToRight
                    spacing: 4
                    FxText {
                        objectName: "headingLabel"
                        width: Math.min(implicitWidth, labelRow.width - (chevron.visible ? 15 : 0))
                        height: parent.height
                        style: Fx.derive(header.labelStyle, 11, heading.cell.active ? Fx.accentSoft : Fx.dim, 600)
                        font.letterSpacing: 0.66
                        text: heading.cell.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FxIcon {
                        id: chevron
                        objectName: "headingChevron"
                        visible: heading.cell.active === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        size: 11
                        icon: heading.cell.ascending ? "chevronUp" : "chevronDown"
                        color: Fx.accentSoft
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    pressAndHoldInterval: 500
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.LeftButton && typeof header.sort === "function") header.sort(modelData)
                    }
                    onPressed: (mouse) => {
                        if (mouse.button === Qt.RightButton && typeof header.menu === "function")
                            header.menu(mapToGlobal(mouse.x, mouse.y), modelData)
                    }
                    onPressAndHold: (mouse) => {
                        if (typeof header.menu === "function") header.menu(mapToGlobal(mouse.x, mouse.y), modelData)
                    }
                }
                FxFocusRing {
                    shown: heading.focused
                    radius: 4
                }
            }
        }

        Item { width: 36; height: parent.height }
    }
}
