import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// What plays and what plays next, in the shell's side slot (with its header: the title or the
// face switch, the history toggle, clear and the pin; the slot's card draws the frame) or flat in
// the compact player. Its other faces are the play history and, while audiobooks are around, the
// bookshelf. Up-next rows reorder by dragging, play on a double click, and have the track's menu.
FocusScope {
    id: card
    objectName: "queueCard"

    property string view: "queue"     // the face the host asks for: "queue" or "history"
    // function (view): shows the history toggle, which asks the host for the other face (a
    // property named after `view` would read as its change handler)
    property var onPickView: null
    property var onClose: null        // given where the card floats over the pages
    property var navigator: null      // a page opener, or a function that gives one
    property var onPin: null          // function (pinned): shows the pin
    property bool pinned: false
    property bool canPin: true
    property bool withNowPlaying: true
    property bool withPlayingFrom: true
    property bool flat: false
    property bool roomy: false
    property var library: null        // the library actions of the window
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var screenSet: typeof screens !== "undefined" ? screens : null
    readonly property alias model: queue

    Accessible.role: Accessible.Pane
    Accessible.name: "Queue card"

    QueueCardModel {
        id: queue
        stores: card.storeTree
        library: card.library
        view: card.view
        withNowPlaying: card.withNowPlaying
        withPlayingFrom: card.withPlayingFrom
        flat: card.flat
        roomy: card.roomy
    }

    function openMenu(item, entries, position) {
        if (!entries || entries.length === 0) return
        FxMenuHost.show(item, item.mapToItem(null, position.x, position.y), entries)
    }

    // ---- the header
    Item {
        id: header
        objectName: "queueHeader"
        visible: !card.flat
        width: parent.width
        height: card.flat ? 0 : 57

        FxText {
            objectName: "queueTitle"
            visible: !queue.faceSwitch
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.right: buttons.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.heading, 20)
            text: queue.title
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        FaceSwitch {
            objectName: "queueFaceSwitch"
            visible: queue.faceSwitch
            x: 12
            anchors.verticalCenter: parent.verticalCenter
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            FxIconButton {
                objectName: "queue.history"
                visible: typeof card.onPickView === "function" && queue.face !== "bookshelf"
                icon: "history"
                tooltip: queue.historyTip
                active: queue.face === "history"
                action: () => card.onPickView(queue.face === "history" ? "queue" : "history")
            }
            FxIconButton {
                objectName: "queue.clear"
                visible: queue.face === "queue"
                icon: "listX"
                tooltip: "Clear queue"
                action: queue.clearQueueEnabled ? () => queue.clearQueue() : null
            }
            FxIconButton {
                objectName: "queue.clearHistory"
                visible: queue.face === "history"
                icon: "listX"
                tooltip: "Clear history"
                action: queue.clearHistoryEnabled ? () => queue.clearHistory() : null
            }
            PinButton {
                objectName: "queuePin"
                visible: typeof card.onPin === "function"
                noun: "queue"
                pinned: card.pinned
                canPin: card.canPin
                onPin: card.onPin
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Fx.divider
        }
    }

    // The flat form: 8 px of space and a rule along the list's top, unless roomy.
    Rectangle {
        id: flatRule
        objectName: "queueFlatRule"
        visible: card.flat && !card.roomy
        y: 8
        width: parent.width
        height: 1
        color: Fx.divider
    }

    // ---- the body
    Item {
        id: body
        objectName: "queueBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: card.flat ? parent.top : header.bottom
        anchors.topMargin: card.flat ? 8 : 0
        anchors.bottom: footer.visible ? footer.top : parent.bottom

        Loader {
            id: history
            objectName: "historySlot"
            anchors.fill: parent
            active: queue.face === "history"
            sourceComponent: HistoryList {
                navigator: card.navigator
                flat: card.flat
                roomy: card.roomy
                library: card.library
                storeTree: card.storeTree
            }
        }

        Loader {
            id: shelf
            objectName: "bookshelfSlot"
            anchors.fill: parent
            active: queue.face === "bookshelf" && shelfList !== null
            readonly property var shelfList: card.screenSet ? card.screenSet.of("BookshelfList") : null
            sourceComponent: shelfList
            onLoaded: {
                if (item.hasOwnProperty("navigator")) item.navigator = card.navigator
                if (item.hasOwnProperty("compact")) item.compact = Qt.binding(() => queue.dense)
                if (item.hasOwnProperty("library")) item.library = Qt.binding(() => card.library)
            }
        }

        FxEmpty {
            objectName: "queueEmpty"
            anchors.fill: parent
            visible: queue.face === "queue" && !queue.hasCurrent
            title: "Queue is empty"
            hint: "Play something, or press Play for a shuffle of everything."
        }

        Flickable {
            id: scroller
            objectName: "queueScroller"
            anchors.fill: parent
            visible: queue.face === "queue" && queue.hasCurrent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: column.height + (card.flat ? 8 : 16)
            interactive: !upNext.dragging

            Column {
                id: column
                x: card.flat ? 0 : 8
                y: card.flat ? 2 : 8
                width: scroller.width - 2 * x

                NowPlayingRow {
                    objectName: "queueNowPlaying"
                    visible: card.withNowPlaying
                    width: parent.width
                }

                FxText {
                    objectName: "queueNothingUpNext"
                    visible: queue.nothingUpNext
                    x: 12
                    width: parent.width - 24
                    height: 44
                    style: Fx.derive(Fx.row, 13, Fx.dim)
                    text: "Nothing up next"
                }

                Item {
                    visible: card.withNowPlaying && queue.upcomingCount > 0
                    width: 1
                    height: 8
                }

                Item {
                    id: upNext
                    objectName: "queueUpNext"
                    width: parent.width
                    height: rowsRepeater.count * queue.rowHeight
                    visible: queue.upcomingCount > 0

                    // The drag of one row: where it came from, where it would land, how far it moved.
                    property int dragFrom: -1
                    property int dragTo: -1
                    property real dragOffset: 0
                    readonly property bool dragging: dragFrom >= 0

                    function landing(from, offset) {
                        const h = queue.rowHeight
                        return Math.max(0, Math.min(rowsRepeater.count - 1, Math.round((from * h + offset) / h)))
                    }
                    function drop() {
                        const from = dragFrom
                        const to = dragTo
                        dragFrom = -1
                        dragTo = -1
                        dragOffset = 0
                        if (from >= 0 && to >= 0 && from !== to) queue.move(from, to)
                    }

                    Repeater {
                        id: rowsRepeater
                        model: queue.rows
                        delegate: NextUpRow {
                            width: upNext.width
                        }
                    }
                }

                MoreRow {
                    objectName: "queue.more"
                    visible: queue.moreCount > 0
                    width: parent.width
                }

                Item {
                    objectName: "queueNote"
                    visible: queue.noteText !== ""
                    width: parent.width
                    height: visible ? Math.max(36, noteText.implicitHeight + 16) : 0
                    FxIcon {
                        id: noteGlyph
                        x: 14
                        y: 12
                        width: 14
                        height: 14
                        size: 14
                        icon: queue.noteIcon
                        color: Fx.dim
                    }
                    FxText {
                        id: noteText
                        objectName: "queueNoteText"
                        anchors.left: noteGlyph.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        y: 9
                        style: Fx.derive(Fx.row, 12, Fx.dim)
                        wrapMode: Text.Wrap
                        text: queue.noteText
                    }
                }
            }
        }

        SmoothWheel {
            flickable: scroller
        }
        ScrollShadow {
            target: queue.face === "history" && history.item ? history.item.flickable : scroller
        }
    }

    // ---- the playing-from footer
    Item {
        id: footer
        objectName: "queuePlayingFrom"
        visible: queue.footerShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: visible ? 64 : 0

        Rectangle {
            width: parent.width
            height: 1
            color: Fx.divider
        }
        Column {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: summary.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            FxText {
                objectName: "queueFromCaption"
                width: parent.width
                style: Fx.label
                text: queue.footerCaption
                elide: Text.ElideRight
            }
            FxText {
                objectName: "queueFromLabel"
                width: parent.width
                style: Fx.derive(Fx.row, 14, Fx.text, 600)
                text: queue.footerLabel
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Mono {
            id: summary
            objectName: "queueFromSummary"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            size: 11.5
            tint: Fx.sub
            text: queue.footerSummary
        }
    }

    // ---- the pieces

    // The title that switches between the queue and the bookshelf.
    component FaceSwitch: FxFocusable {
        id: faceSwitch
        implicitWidth: switchRow.implicitWidth + 12
        implicitHeight: 34
        width: implicitWidth
        height: implicitHeight
        accessibleName: queue.faceSwitchTip
        action: () => queue.flipFace()
        Accessible.role: Accessible.Heading

        Row {
            id: switchRow
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            FxText {
                objectName: "queueFaceTitle"
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.heading, 20)
                text: queue.title
            }
            FxIcon {
                objectName: "queueFaceGlyph"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                size: 16
                icon: "swap"
                color: faceSwitch.hovered ? Fx.text : Fx.dim
                Behavior on color { ColorAnimation { duration: 120 } }
            }
        }
        FxFocusRing {
            shown: faceSwitch.focused
            radius: 6
        }
        FxTip {
            message: queue.faceSwitchTip
            side: "bottom"
        }
    }

    // The current track over a blurred copy of its cover, with the playing bars.
    component NowPlayingRow: Item {
        id: now
        height: 60

        Item {
            id: backdrop
            anchors.fill: parent
            clip: true
            FxArt {
                id: wash
                anchors.centerIn: parent
                width: parent.width
                height: parent.width
                address: queue.nowCover
                decodeWidth: queue.nowDecodeWidth
                glyph: "music"
                opacity: GraphicsInfo.api === GraphicsInfo.Software ? 0.18 : 0
            }
            Loader {
                anchors.fill: wash
                active: GraphicsInfo.api !== GraphicsInfo.Software && queue.nowCover !== ""
                sourceComponent: FastBlur {
                    source: wash
                    radius: 18
                    opacity: 0.5
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.25) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: Fx.divider
        }
        FxArt {
            id: nowCover
            objectName: "queueNowCover"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 5
            glyph: "music"
            address: queue.nowCover
            decodeWidth: queue.nowDecodeWidth
        }
        Column {
            anchors.left: nowCover.right
            anchors.leftMargin: 12
            anchors.right: bars.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            FxText {
                objectName: "queueNowTitle"
                width: parent.width
                style: Fx.derive(Fx.row, 14, Fx.text, 600)
                text: queue.nowTitle
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            FxText {
                objectName: "queueNowArtist"
                width: parent.width
                style: Fx.derive(Fx.row, 12, Fx.sub)
                text: queue.nowArtist
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        NowPlayingBars {
            id: bars
            objectName: "queueNowBars"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            glyphHeight: 14
            barWidth: 3
            playing: queue.barsMoving
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => card.openMenu(now, queue.nowPlayingMenu(card.navigator), eventPoint.position)
        }
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onLongPressed: card.openMenu(now, queue.nowPlayingMenu(card.navigator), point.position)
        }
    }

    // One entry after the current one: drag to move it, double click to play it.
    component NextUpRow: Item {
        id: row
        objectName: "queueRow"
        required property int index
        required property var entryId
        required property string title
        required property string artist
        required property string length
        required property string cover

        readonly property bool lifted: upNext.dragFrom === index
        // Rows between the dragged row's start and its landing make room for it.
        readonly property real shift: {
            if (!upNext.dragging || lifted) return 0
            const from = upNext.dragFrom, to = upNext.dragTo, h = queue.rowHeight
            if (from < index && index <= to) return -h
            if (to <= index && index < from) return h
            return 0
        }

        y: index * queue.rowHeight
        height: queue.rowHeight
        z: lifted ? 2 : 0
        Behavior on height { NumberAnimation { duration: 120 } }

        Rectangle {
            id: face
            objectName: "queueRowFace"
            width: parent.width
            height: parent.height
            y: row.lifted ? upNext.dragOffset : row.shift
            Behavior on y { enabled: !row.lifted; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            radius: 9
            color: hover.hovered || row.lifted ? Fx.raised : "transparent"
            Behavior on color { ColorAnimation { duration: 120 } }

            FxArt {
                id: art
                objectName: "queueRowCover"
                x: queue.dense ? 4 : 8
                anchors.verticalCenter: parent.verticalCenter
                width: queue.dense ? 28 : 36
                height: width
                radius: 4
                glyph: "disc"
                fade: true
                address: row.cover
                decodeWidth: 72
            }
            Column {
                anchors.left: art.right
                anchors.leftMargin: queue.dense ? 8 : 10
                anchors.right: lengthText.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                FxText {
                    objectName: "queueRowTitle"
                    width: parent.width
                    style: Fx.derive(Fx.row, 13.5, Fx.text, 500)
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    objectName: "queueRowArtist"
                    width: parent.width
                    style: Fx.derive(Fx.row, 12, Fx.sub)
                    text: row.artist
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Mono {
                id: lengthText
                objectName: "queueRowLength"
                anchors.right: removeButton.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                size: 11.5
                tint: Fx.dim
                text: row.length
            }

            MouseArea {
                id: pointer
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: pressed && upNext.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                property real pressY: 0
                property bool moved: false

                onPressed: (mouse) => {
                    pressY = mapToItem(upNext, mouse.x, mouse.y).y
                    moved = false
                }
                onPositionChanged: (mouse) => {
                    if (!(pressedButtons & Qt.LeftButton)) return
                    const y = mapToItem(upNext, mouse.x, mouse.y).y
                    if (!moved && Math.abs(y - pressY) < Qt.styleHints.startDragDistance) return
                    moved = true
                    if (upNext.dragFrom < 0) upNext.dragFrom = row.index
                    upNext.dragOffset = y - pressY
                    upNext.dragTo = upNext.landing(upNext.dragFrom, upNext.dragOffset)
                    autoScroll.pointerY = mapToItem(scroller, mouse.x, mouse.y).y
                    autoScroll.pressAt = pressY - scroller.contentY
                }
                onReleased: (mouse) => {
                    if (moved) upNext.drop()
                    autoScroll.pointerY = -1
                }
                onCanceled: {
                    upNext.dragFrom = -1
                    upNext.dragTo = -1
                    upNext.dragOffset = 0
                    autoScroll.pointerY = -1
                }
                onClicked: (mouse) => {
                    if (moved) return
                    if (mouse.button === Qt.RightButton) card.openMenu(pointer, queue.rowMenu(row.entryId, card.navigator), Qt.point(mouse.x, mouse.y))
                    else queue.click(row.entryId)
                }
                onPressAndHold: (mouse) => {
                    if (!moved) card.openMenu(pointer, queue.rowMenu(row.entryId, card.navigator), Qt.point(mouse.x, mouse.y))
                }
            }

            FxIconButton {
                id: removeButton
                objectName: "queueRowRemove"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 28
                iconSize: 14
                icon: "x"
                tooltip: "Remove"
                opacity: hover.hovered && !upNext.dragging ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
                action: () => queue.remove(row.entryId)
            }
            HoverHandler {
                id: hover
            }
        }
    }

    // The rest of the up-next list, loaded five rows at a time.
    component MoreRow: Item {
        id: more
        height: queue.moreHeight

        DashedBorder {
            objectName: "queueMoreEdge"
            anchors.fill: parent
            anchors.topMargin: 4
            radius: 8
            dash: 4
            gap: 3
            inset: 0.5
            color: moreHover.hovered ? Fx.sub : Fx.divider
        }
        FxText {
            objectName: "queueMoreText"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 2
            style: moreHover.hovered ? Fx.derive(Fx.row, 13, Fx.text, 600) : Fx.derive(Fx.row, 13, Fx.dim)
            text: moreHover.hovered ? "Load more" : queue.moreText
        }
        HoverHandler {
            id: moreHover
            cursorShape: Qt.PointingHandCursor
        }
        Tap {
            action: () => queue.loadMore()
        }
    }

    // Scrolls the list while a dragged row is near its top or bottom edge.
    Timer {
        id: autoScroll
        property real pointerY: -1
        property real pressAt: 0
        interval: 16
        repeat: true
        running: upNext.dragging && pointerY >= 0
        onTriggered: {
            const edge = 40
            let step = 0
            if (pointerY < edge) step = -(edge - pointerY) / edge
            else if (pointerY > scroller.height - edge) step = (pointerY - (scroller.height - edge)) / edge
            if (step === 0) return
            const before = scroller.contentY
            const most = Math.max(0, scroller.contentHeight - scroller.height)
            scroller.contentY = Math.max(0, Math.min(most, before + step * 50 * interval / 100))
            const moved = scroller.contentY - before
            if (moved === 0) return
            upNext.dragOffset += moved
            upNext.dragTo = upNext.landing(upNext.dragFrom, upNext.dragOffset)
        }
    }
}
