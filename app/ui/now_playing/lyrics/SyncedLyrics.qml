import QtQuick
import QtQuick.Controls
import Kestrand

// Synced lyrics that follow the song: the line being sung sits at 40 % of the height, larger and
// brightest; sung lines dim; pauses fill up with dots. Scrolling by hand pauses the following
// ("Back to current line" brings it back at once, 5 s of quiet too); a click on a line, or the
// arrow keys and Enter, seek to it. The list shows once it is placed. Frames are asked for only
// while the follower moves the list.
Item {
    id: view
    objectName: "syncedLyrics"

    required property var model // SyncedLyricsModel
    // What lies behind the list, which its top and bottom edges fade into.
    property color ground: Fx.panel

    readonly property alias flickable: list
    readonly property alias content: column
    readonly property alias repeater: rowMaker
    readonly property bool scrolling: list.moving || bar.pressed
    // The line under the pointer (-1: none). One area over all the rows tracks the pointer, so
    // that the hover a moving list gets on every frame is not handed to each row.
    readonly property int hoveredRow: pointer.line ? pointer.line.index : -1
    readonly property var styles: model ? { current: model.currentStyle, coming: model.comingStyle,
                                            past: model.pastStyle } : null

    // The ring's own scroll into view (a short glide, or at once).
    function glideTo(offset, animate) {
        glide.stop()
        if (!animate) {
            list.contentY = offset
            return
        }
        glide.to = offset
        glide.start()
    }

    Component.onCompleted: {
        model.attach(view)
        if (model.wantsFocus()) Qt.callLater(() => focusNode.forceActiveFocus())
    }
    Component.onDestruction: if (model) model.attach(null)
    // New lyrics come with a follower of their own.
    onModelChanged: if (model) model.attach(view)
    onHeightChanged: if (model) model.setViewHeight(height)

    // Nothing wakes while the view is not on screen.
    Binding {
        target: view.model
        property: "active"
        value: view.visible
    }

    Connections {
        target: view.model
        function onFocusRequested() { focusNode.forceActiveFocus() }
    }

    FrameAnimation {
        running: view.model.tickerRunning
        onTriggered: view.model.tick(elapsedTime * 1000)
    }

    NumberAnimation {
        id: glide
        target: list
        property: "contentY"
        duration: 150
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Item {
        id: focusNode
        objectName: "lyricsFocus"
        anchors.fill: parent
        activeFocusOnTab: false
        Accessible.role: Accessible.Pane
        Accessible.name: "Lyrics"
        Keys.onPressed: (event) => { event.accepted = view.model.keyPressed(event.key) }
        onActiveFocusChanged: if (!activeFocus) view.model.focusLost()

        Flickable {
            id: list
            objectName: "syncedList"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            opacity: view.model.shown ? 1 : 0
            // Only the user's own scrolling (drag, flick, wheel, the bar) pauses the following.
            onContentYChanged: if (view.scrolling) view.model.scrolled()
            // At once, before the follower's next frame would put the list back and stop the flick.
            onMovementStarted: view.model.scrolled()

            ScrollBar.vertical: ScrollBar {
                id: bar
                width: 6
                policy: ScrollBar.AsNeeded
                onPressedChanged: if (pressed) view.model.scrolled()
            }

            Column {
                id: column
                objectName: "syncedRows"
                width: list.width
                topPadding: list.height * 0.4
                bottomPadding: list.height * 0.6
                Accessible.role: Accessible.Grouping
                Accessible.name: "Synced lyrics"

                Repeater {
                    id: rowMaker
                    model: view.model.rows
                    delegate: Item {
                        id: row
                        required property int index
                        required property string text
                        required property bool pause
                        required property string mode
                        required property bool ring
                        x: 8
                        width: column.width - 16
                        height: pause ? dots.implicitHeight : line.implicitHeight

                        SyncedLine {
                            id: line
                            objectName: "syncedLine"
                            visible: !row.pause
                            width: row.width
                            text: row.text
                            mode: row.mode
                            ring: row.ring
                            hovered: view.hoveredRow === row.index
                            styles: view.styles
                            animationsOff: view.model.animationsOff
                            onTap: () => view.model.seekTo(row.index)
                        }
                        SyncedDots {
                            id: dots
                            objectName: "syncedDots"
                            visible: row.pause
                            width: row.width
                            // Only a pause being sung follows the time.
                            progress: row.mode === "current" ? view.model.progress : 0
                        }
                    }
                }
            }

            MouseArea {
                id: pointer
                width: column.width
                height: column.height
                hoverEnabled: true
                readonly property Item row: containsMouse ? column.childAt(mouseX, mouseY) : null
                readonly property Item line: row && row.pause === false ? row : null
                cursorShape: line ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: if (line) view.model.seekTo(line.index)
            }
        }

        // The edges fade into the ground: clear at the top, solid from 28 % to 52 %, clear at
        // the bottom, so that the 40 % line lies in the solid band.
        FadeStrip {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height * 0.28
            colour: view.ground
            stops: [{ position: 0, alpha: 1 }, { position: 1, alpha: 0 }]
        }
        FadeStrip {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.48
            colour: view.ground
            stops: [{ position: 0, alpha: 0 }, { position: 1, alpha: 1 }]
        }

        // A press anywhere on the list gives it the keyboard focus, and goes on to what lies below.
        Item {
            anchors.fill: parent
            PointHandler {
                onActiveChanged: if (active) focusNode.forceActiveFocus()
            }
        }
    }

    FxPill {
        objectName: "backToCurrentLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        height: 34
        compact: true
        label: "Back to current line"
        opacity: view.model.following ? 0 : 1
        visible: opacity > 0
        action: () => view.model.resumeFollowing()
        Behavior on opacity {
            enabled: !view.model.animationsOff
            NumberAnimation { duration: 120 }
        }
    }
}
