import QtQuick
import Kestrand

// Everything the mini player window shows: the cover, title and second line of what plays; the
// play/pause, next and close controls while the pointer is over the bar; and a thin progress line
// along the bottom edge while the window is shown. A click brings the main window forward; a drag
// moves the window when the controller allows it. The bar keeps no state of its own: it reads the
// player and reports hover, clicks and drags through the callbacks it is given.
Rectangle {
    id: bar
    objectName: "miniPlayerBar"

    property var storeTree: typeof stores !== "undefined" ? stores : null
    property bool hovered: false          // the controller's: the pointer is over the bar
    property bool shown: false            // the window is presented; the progress line needs it
    property var setHovered: null         // function(bool)
    property var openAction: null
    property var closeAction: null
    property var dragTest: null           // function(): whether the window may move now
    property var dragStart: null
    property var dragUpdate: null
    property var dragEnd: null
    readonly property var player: storeTree ? storeTree.reach("PlayerService") : null

    implicitWidth: 360
    implicitHeight: 68
    color: Fx.raised
    border.color: Fx.line
    border.width: 1

    MiniPlayerBarModel {
        id: content
        stores: bar.storeTree
    }
    TransportRowModel {
        id: transport
        service: bar.player
        stores: bar.storeTree
    }

    HoverHandler {
        id: hover
        onHoveredChanged: if (bar.setHovered) bar.setHovered(hovered)
    }

    MouseArea {
        id: pointer
        objectName: "miniPointer"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        property point pressedAt
        property bool moving: false
        property bool dragging: false

        onPressed: (mouse) => {
            // The controls answer their own presses.
            if (controls.opacity > 0 && mouse.x >= controls.x) {
                mouse.accepted = false
                return
            }
            pressedAt = Qt.point(mouse.x, mouse.y)
            moving = false
            dragging = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed) return
            if (!moving && Math.hypot(mouse.x - pressedAt.x, mouse.y - pressedAt.y) < Qt.styleHints.startDragDistance) return
            const first = !moving
            moving = true
            if (!bar.dragTest || !bar.dragTest()) return
            if (first || !dragging) {
                dragging = true
                if (bar.dragStart) bar.dragStart()
            } else if (bar.dragUpdate) {
                bar.dragUpdate()
            }
        }
        onReleased: {
            const moved = moving
            moving = false
            dragging = false
            if (bar.dragEnd) bar.dragEnd()
            if (!moved && bar.openAction) bar.openAction()
        }
        onCanceled: {
            moving = false
            dragging = false
            if (bar.dragEnd) bar.dragEnd()
        }
    }

    FxArt {
        id: cover
        objectName: "miniCover"
        x: 10
        y: 10
        width: 48
        height: 48
        radius: 6
        glyph: "music"
        address: content.coverAddress
        decodeWidth: content.coverDecodeWidth
    }

    Column {
        id: lines
        x: cover.x + cover.width + 12
        width: bar.width - x - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        FxText {
            objectName: "miniTitle"
            width: lines.width
            style: Fx.derive(Fx.rowTitle, 14, content.hasTrack ? Fx.text : Fx.dim)
            text: content.title
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "miniLine"
            width: lines.width
            style: Fx.rowSub
            text: content.line
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    // The controls over a gradient into the bar's colour, so the text fades out under them.
    Item {
        id: controls
        objectName: "mini-controls"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 1
        width: buttons.width + 64
        opacity: bar.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(bar.color.r, bar.color.g, bar.color.b, 0) }
                GradientStop { position: 0.35; color: bar.color }
                GradientStop { position: 1; color: bar.color }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            FxIconButton {
                objectName: "mini-play"
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 36
                iconSize: 18
                filled: true
                icon: transport.playing ? "pause" : "play"
                accessibleName: transport.playing ? "Pause" : "Play"
                action: transport.playEnabled ? () => transport.playPause() : null
            }
            FxIconButton {
                objectName: "mini-next"
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 32
                iconSize: 18
                icon: "skipForward"
                color: Fx.text
                accessibleName: "Next"
                action: transport.hasTrack ? () => transport.next() : null
            }
            FxIconButton {
                objectName: "mini-close"
                anchors.verticalCenter: parent.verticalCenter
                boxSize: 26
                iconSize: 14
                icon: "x"
                color: Fx.dim
                accessibleName: "Close"
                action: () => { if (bar.closeAction) bar.closeAction() }
            }
        }
    }

    // The progress line: built only with a current track while the window is shown.
    Loader {
        objectName: "miniProgressSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2
        active: bar.shown && content.hasTrack
        sourceComponent: Item {
            id: _progress
            objectName: "miniProgress"
            readonly property real fraction: content.playedFraction(progress.position, progress.duration)

            PlaybackProgress {
                id: progress
                service: bar.player
                live: true
            }
            // The played part: a full-width bar in the accent gradient, clipped to the fraction.
            Item {
                id: _played
                objectName: "miniPlayed"
                width: Math.round(_progress.width * _progress.fraction)
                height: parent.height
                clip: true
                Rectangle {
                    width: _progress.width
                    height: parent.height
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: NowPlayingKit.seekColourAt(0) }
                        GradientStop { position: 1; color: NowPlayingKit.seekColourAt(1) }
                    }
                }
            }
        }
    }
}
