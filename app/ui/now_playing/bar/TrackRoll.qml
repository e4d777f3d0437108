import QtQuick
import Kestrand

// Rolls a piece of the player bar when playback moves to another entry: the old content slides
// out and fades while the new slides in, upwards when playback went forward and downwards when it
// went back. A change within the same entry swaps at once, and a key that did not change moves
// nothing. `piece` makes the content; each piece keeps what it showed when it was made (it copies
// what it shows on completion, or, with `valuePieces`, is made with `rollValue` as its own
// `rollValue`, so that it shows it from its first frame). Pieces rolling out ignore the pointer;
// the roll takes the size of the piece shown.
Item {
    id: roll

    property QtObject service: null
    property var rollKey
    property var rollValue: rollKey
    property Component piece: null
    property bool valuePieces: false
    // Where a piece smaller than the roll sits: -1 start, 0 centre, 1 end (start follows the
    // text direction).
    property real alignX: -1
    property real alignY: 0
    property bool reducedMotion: false

    property Item shown: null
    property var leaving: []
    readonly property Item content: shown ? shown.content : null

    implicitWidth: shown ? shown.implicitWidth : 0
    implicitHeight: shown ? shown.implicitHeight : 0

    TrackRollModel {
        id: state
        service: roll.service
        reducedMotion: roll.reducedMotion
    }

    component Piece: Item {
        id: piece
        property real c: 1
        property real a: 0
        property int entryDirection: 0
        property int exitDirection: 0
        property bool out: false
        property Item content: null
        readonly property real side: roll.LayoutMirroring.enabled ? -roll.alignX : roll.alignX

        implicitWidth: content ? content.implicitWidth : 0
        implicitHeight: content ? content.implicitHeight : 0
        width: roll.width > 0 ? Math.min(implicitWidth, roll.width) : implicitWidth
        height: roll.height > 0 ? Math.min(implicitHeight, roll.height) : implicitHeight
        x: (roll.width - width) / 2 * (1 + side)
        y: (roll.height - height) / 2 * (1 + roll.alignY)
           + NowPlayingKit.rollOffset(entryDirection, exitDirection, c, a)
        opacity: NowPlayingKit.rollOpacity(c, a)
        enabled: !out
        Accessible.ignored: out

        NumberAnimation {
            id: comingIn
            target: piece
            property: "c"
            from: 0
            to: 1
            duration: 700
        }
        NumberAnimation {
            id: goingOut
            target: piece
            property: "a"
            from: 0
            to: 1
            duration: 700
            onFinished: roll.gone(piece)
        }
        function rollIn() { comingIn.restart() }
        function rollOut() { goingOut.restart() }
        function stop() { comingIn.stop(); goingOut.stop() }
    }
    Component { id: pieceMaker; Piece {} }

    function make(c, entryDirection) {
        const made = pieceMaker.createObject(roll, { c: c, entryDirection: entryDirection })
        if (roll.piece) {
            const content = roll.piece.createObject(made, roll.valuePieces ? { rollValue: roll.rollValue } : {})
            if (content) {
                content.width = Qt.binding(() => made.width)
                content.height = Qt.binding(() => made.height)
            }
            made.content = content
        }
        return made
    }

    // A change without motion: every piece goes and the new content is there at once.
    function swap() {
        for (const old of roll.leaving) { old.stop(); old.destroy() }
        roll.leaving = []
        if (roll.shown) { roll.shown.stop(); roll.shown.destroy() }
        roll.shown = make(1, 0)
    }

    function rollTo(direction) {
        const old = roll.shown
        if (old) {
            old.exitDirection = -direction
            old.out = true
            roll.leaving = roll.leaving.concat([old])
            old.rollOut()
        }
        roll.shown = make(0, direction)
        roll.shown.rollIn()
    }

    function gone(piece) {
        const left = roll.leaving.filter((p) => p !== piece)
        if (left.length === roll.leaving.length) return
        roll.leaving = left
        piece.destroy()
    }

    function changed() {
        // 0 stays, 1 rolls up, -1 rolls down, 2 swaps.
        const step = state.change(roll.rollKey)
        if (step === 2) swap()
        else if (step === 1 || step === -1) rollTo(step)
    }

    // Later in the same turn of the event loop: the value the new piece copies may be bound to
    // the same change as the key and not be up to date yet when the key changes.
    onRollKeyChanged: if (completed) later.restart()
    Timer { id: later; interval: 0; onTriggered: roll.changed() }
    // A piece handed over after the key (the format badge's way): the shown piece gets content.
    onPieceChanged: if (completed && (!roll.shown || !roll.shown.content)) swap()
    property bool completed: false
    Component.onCompleted: {
        completed = true
        changed()
    }
    Component.onDestruction: {
        for (const old of roll.leaving) old.stop()
        if (roll.shown) roll.shown.stop()
    }
}
