import QtQuick

// The clock of what moves on its own (a spinner, the playing marks, a moving backdrop): while it
// runs it steps 30 times a second with the seconds since its last step (at most 0.1), rather than
// at every frame the window could draw. Each step draws the whole window again, and where nothing
// holds the frames to the display's rate (a software rasteriser) the window would otherwise draw
// as fast as the processor can.
Timer {
    id: ticker
    signal stepped(real seconds)
    property double steppedAt: 0

    interval: 33
    repeat: true
    onRunningChanged: steppedAt = Date.now()
    onTriggered: {
        const now = Date.now()
        ticker.stepped(Math.min(0.1, Math.max(0, now - steppedAt) / 1000))
        steppedAt = now
    }
}
