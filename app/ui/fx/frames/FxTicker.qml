import QtQuick

// The clock of what moves on its own (a spinner, the playing marks, a moving backdrop): while it
// runs it steps 30 times a second with the seconds since its last step (at most 0.1), rather than
// at every frame the window could draw. Each step draws the whole window again, and where nothing
// holds the frames to the display's rate (a software rasteriser) the window would otherwise draw
// as fast as the processor can. The shell card that `drawing` lies in is told while it runs
// (ShellCard.movingDrawings), so that the card does not make its still picture again at each step.
Timer {
    id: ticker
    signal stepped(real seconds)
    property Item drawing: null
    property double steppedAt: 0
    property Item countedIn: null

    interval: 33
    repeat: true
    onRunningChanged: {
        steppedAt = Date.now()
        count()
    }
    onDrawingChanged: count()
    Component.onCompleted: count()
    Component.onDestruction: {
        if (countedIn) countedIn.movingDrawings -= 1
        countedIn = null
    }
    onTriggered: {
        const now = Date.now()
        ticker.stepped(Math.min(0.1, Math.max(0, now - steppedAt) / 1000))
        steppedAt = now
    }

    function cardOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.movingDrawings !== undefined) return at
        }
        return null
    }
    function count() {
        const card = running ? cardOf(drawing) : null
        if (card === countedIn) return
        if (countedIn) countedIn.movingDrawings -= 1
        countedIn = card
        if (countedIn) countedIn.movingDrawings += 1
    }
}
