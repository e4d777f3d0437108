import QtQuick
import Kestrand

// One row of the sidebar: a section, a playlist or a pinned radio. The full form shows the
// picture (a glyph, a cover or the radio's glyph) and the label, the collapsed one the picture
// alone with the label in a tip on the right. A marked row (the queue plays from it) ends in the
// now-playing bars, or, collapsed, carries a lime dot on its picture. A row with a drop action
// can be dragged at once to another place of its list; near the edges of the scroller it is
// given, the list scrolls. The sidebar's rows are one stop of the Tab order (the row marked
// `tabStop`); Up and Down move between them (`stepAction`), Enter or Space opens one, the menu key
// opens its menu.
Item {
    id: row
    readonly property bool sidebarRow: true
    property bool tabStop: false
    property var stepAction: null

    property bool collapsed: false
    property string label: ""
    // "glyph", "cover" or "radio".
    property string picture: "glyph"
    property string glyph: ""
    property string cover: ""
    property bool selected: false
    property bool smart: false
    property bool accentGlyph: false
    property real glyphSize: collapsed ? 28 : 24
    property real labelSize: 13
    property real sidePad: 10
    property int labelWeight: 400
    property string tipTitle: label
    property string tipText: ""
    property bool marked: false
    property bool moving: false
    property bool dropHover: false
    property int rowIndex: 0
    property int rowCount: 1
    property Flickable scrollArea: null
    property var tapAction: null
    property var menuAction: null
    property var playAction: null
    property var dropAction: null
    readonly property bool hovered: hover.hovered
    readonly property bool dragging: drag.moved
    readonly property real step: height + 1
    readonly property real pictureSize: picture === "glyph" ? glyphSize : (collapsed ? 28 : 24)

    height: collapsed ? 38 : 34
    z: drag.moved ? 2 : 0
    activeFocusOnTab: tabStop && typeof tapAction === "function"
    Accessible.role: Accessible.Button
    Accessible.name: label
    Keys.onPressed: (event) => {
        const held = event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)
        if (held !== 0) { event.accepted = false; return }
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            if (typeof row.stepAction === "function") row.stepAction(row, event.key === Qt.Key_Up ? -1 : 1)
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (!event.isAutoRepeat && typeof row.tapAction === "function") row.tapAction()
        } else if (event.key === Qt.Key_Menu) {
            row.openMenu(row.width / 2, row.height / 2)
        } else {
            event.accepted = false
            return
        }
        event.accepted = true
    }

    Item {
        id: face
        width: row.width
        height: row.height
        // While dragged, the face follows the pointer on the list's axis.
        property real shift: 0
        y: shift

        Rectangle {
            // The drag look: a shadowed box under the row.
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: 8
            color: "black"
            opacity: drag.moved ? 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
        Rectangle {
            objectName: "rowFill"
            anchors.fill: parent
            radius: 8
            color: Fx.raised
            opacity: row.selected || row.dropHover ? 1 : row.hovered ? 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Rectangle {
            objectName: "dropOutline"
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: 1.5
            border.color: Fx.accent
            visible: row.dropHover
        }

        Item {
            id: art
            x: row.collapsed ? (row.width - width) / 2 : row.sidePad
            anchors.verticalCenter: parent.verticalCenter
            width: row.pictureSize
            height: width

            // Only the picture of the row's kind is made.
            Loader {
                anchors.fill: parent
                sourceComponent: row.picture === "cover" ? coverPicture : row.picture === "radio" ? radioPicture : glyphPicture
            }
            Component {
                id: glyphPicture
                FxIcon {
                    size: width
                    icon: row.glyph
                    color: row.selected && row.accentGlyph ? Fx.accent : (row.selected || row.hovered) ? Fx.text : Fx.sub
                }
            }
            Component {
                id: coverPicture
                FxArt {
                    objectName: "rowCover"
                    address: row.cover
                    radius: row.collapsed ? 5 : 4
                    glyph: row.smart ? "listSparkle" : "listMusic"
                    decodeWidth: 64
                }
            }
            Component {
                id: radioPicture
                Rectangle {
                    radius: width / 6
                    color: Fx.raisedHigh
                    FxIcon {
                        anchors.centerIn: parent
                        width: parent.width * 0.58
                        height: width
                        size: width
                        icon: "radio"
                        color: (row.selected || row.hovered) ? Fx.text : Fx.sub
                    }
                }
            }
            Rectangle {
                // The collapsed row's mark: a lime dot ringed in the sidebar's colour on the
                // picture's lower right corner.
                objectName: "playingDot"
                visible: row.collapsed && row.marked
                width: 14
                height: 14
                radius: 7
                x: parent.width + 3 - width
                y: parent.height + 3 - height
                color: Fx.lime
                border.width: 2
                border.color: Fx.panel
            }
        }

        FxText {
            id: name
            objectName: "rowLabel"
            visible: !row.collapsed
            x: art.x + art.width + (row.picture === "glyph" ? 12 : 10)
            width: Math.min(implicitWidth, row.width - x - end.width - (row.smart ? 17 : 0) - row.sidePad - 6)
            height: row.height
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            style: Fx.derive(Fx.row, row.labelSize, (row.selected || row.hovered) ? Fx.text : Fx.sub, row.labelWeight)
        }
        FxIcon {
            objectName: "smartMark"
            visible: row.smart && !row.collapsed
            x: name.x + name.width + 6
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            size: 11
            icon: "sparkle"
            color: Fx.dim
        }
        Item {
            id: end
            visible: !row.collapsed
            anchors.right: parent.right
            anchors.rightMargin: row.sidePad
            anchors.verticalCenter: parent.verticalCenter
            width: bars.item ? bars.item.width : play.item ? play.item.width : 0
            height: 22
            // The bars and the hover play button are made only while shown.
            Loader {
                id: bars
                anchors.verticalCenter: parent.verticalCenter
                active: row.marked && !row.collapsed
                sourceComponent: NowPlayingBars {
                    objectName: "playingBars"
                    glyphHeight: 10
                    playing: row.moving
                }
            }
            Loader {
                id: play
                anchors.verticalCenter: parent.verticalCenter
                active: !row.marked && !row.collapsed && typeof row.playAction === "function" && row.hovered
                sourceComponent: FxPlayCircle {
                    objectName: "rowPlay"
                    size: 22
                    action: row.playAction
                    FxTip { side: "right"; message: "Play" }
                }
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: typeof row.tapAction === "function" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    // The pointer: a click acts, a right click or a long press opens the menu, and a press that
    // moves 4 px on the list's axis drags the row (the scroller then cannot take the press).
    MouseArea {
        id: drag
        objectName: "rowPointer"
        anchors.fill: parent
        // Under the face, so that its play button takes its own clicks.
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        readonly property bool canDrag: typeof row.dropAction === "function" && row.rowCount > 1
        property bool moved: false
        property real pressY: 0
        property real pointerY: 0
        property real scrollAtStart: 0
        readonly property real scrolled: row.scrollArea ? row.scrollArea.contentY - scrollAtStart : 0
        preventStealing: moved
        function sceneY(mouse) { return row.mapToItem(null, mouse.x, mouse.y).y }
        function follow() { face.shift = drag.moved ? drag.pointerY - drag.pressY + drag.scrolled : 0 }
        onPressed: (mouse) => {
            moved = false
            pressY = sceneY(mouse)
            pointerY = pressY
            scrollAtStart = row.scrollArea ? row.scrollArea.contentY : 0
        }
        onPositionChanged: (mouse) => {
            if (!(mouse.buttons & Qt.LeftButton)) return
            pointerY = sceneY(mouse)
            if (!moved && canDrag && Math.abs(pointerY - pressY) >= 4) moved = true
            follow()
        }
        onScrolledChanged: follow()
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) row.openMenu(mouse.x, mouse.y)
            else if (!moved && typeof row.tapAction === "function") row.tapAction()
        }
        onPressAndHold: (mouse) => {
            if (mouse.button === Qt.LeftButton && !moved) row.openMenu(mouse.x, mouse.y)
            else mouse.accepted = false
        }
        onReleased: {
            if (!moved) return
            // Read before the drag ends: a list may give the row another place once it is let go.
            const from = row.rowIndex
            const to = Math.max(0, Math.min(row.rowCount - 1, from + Math.round(face.shift / row.step)))
            moved = false
            face.shift = 0
            if (to !== from) row.dropAction(from, to)
        }
        onCanceled: {
            moved = false
            face.shift = 0
        }
    }
    FxFocusRing {
        objectName: "rowFocusRing"
        shown: row.activeFocus
        radius: 8
    }
    function openMenu(x, y) {
        if (typeof row.menuAction === "function") row.menuAction(row, row.mapToItem(null, x, y))
    }

    // Near the scroller's edges a dragged row scrolls the list, faster the closer it comes.
    Timer {
        interval: 16
        repeat: true
        running: drag.moved && row.scrollArea !== null
        onTriggered: {
            const s = row.scrollArea
            const y = row.mapToItem(s, 0, face.y + face.height / 2).y
            const edge = 40
            let by = 0
            if (y < edge) by = -(edge - y) / edge
            else if (y > s.height - edge) by = (y - (s.height - edge)) / edge
            if (by === 0) return
            const most = Math.max(0, s.contentHeight - s.height)
            s.contentY = Math.max(0, Math.min(most, s.contentY + by * 50 * interval / 100))
        }
    }

    // The collapsed row's tip.
    Loader {
        anchors.fill: parent
        active: row.collapsed
        sourceComponent: FxTip {
            side: "right"
            tipEnabled: !drag.moved
            message: row.tipTitle
            detail: row.tipText
        }
    }
}
