import QtQuick
import Kestrand

// Play and Shuffle in the bar a page's hero folds into: 32 px compact pills; a page that plays
// in its own way (`onPlay`) shows Play alone.
Row {
    id: bar

    property PlayTarget target: null
    property var onPlay: null
    property bool actionsEnabled: true

    spacing: 8

    FxPill {
        objectName: "barPlay"
        height: 32
        compact: true
        primary: true
        icon: "play"
        label: "Play"
        action: !bar.actionsEnabled ? null : typeof bar.onPlay === "function" ? bar.onPlay
                : bar.target ? (() => bar.target.run("play")) : null
    }
    FxPill {
        objectName: "barShuffle"
        visible: typeof bar.onPlay !== "function"
        height: 32
        compact: true
        icon: "shuffle"
        label: "Shuffle"
        action: bar.actionsEnabled && bar.target ? (() => bar.target.run("shuffle")) : null
    }
}
