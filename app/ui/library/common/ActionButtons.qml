import QtQuick
import Kestrand

// The play controls under a collection page's heading: Play, Shuffle, Add to playlist, Start
// radio, the page's own buttons and the play menu, wrapping with 10 px between them. Without
// `actionsEnabled` every standard control is dimmed and inert; the menu still opens.
Flow {
    id: buttons

    property PlayTarget target: null
    property var onPlay: null
    property bool showShuffle: true
    property bool showAddToPlaylist: false
    property bool actionsEnabled: true
    property real size: 42
    property var menuActions: []
    default property alias extraButtons: extras.data

    spacing: 10

    function act(name) {
        return buttons.actionsEnabled && buttons.target ? (() => buttons.target.run(name)) : null
    }

    FxPill {
        objectName: "actionPlay"
        height: buttons.size
        primary: true
        icon: "play"
        label: "Play"
        action: !buttons.actionsEnabled ? null : typeof buttons.onPlay === "function" ? buttons.onPlay : buttons.act("play")
    }
    FxPill {
        objectName: "actionShuffle"
        visible: buttons.showShuffle
        height: buttons.size
        icon: "shuffle"
        label: "Shuffle"
        action: buttons.act("shuffle")
    }
    RoundAction {
        objectName: "actionAddToPlaylist"
        visible: buttons.showAddToPlaylist
        size: buttons.size
        icon: "listPlus"
        tooltip: "Add to playlist"
        onTap: buttons.act("addToPlaylist")
    }
    RoundAction {
        objectName: "actionRadio"
        visible: buttons.target !== null && buttons.target.hasRadio
        size: buttons.size
        icon: "radio"
        tooltip: "Start radio"
        onTap: buttons.actionsEnabled && buttons.target ? (() => buttons.target.startRadio()) : null
    }
    Row {
        id: extras
        spacing: 10
        visible: children.length > 0
    }
    PlayMenuButton {
        target: buttons.target
        actions: buttons.menuActions
        size: buttons.size
    }
}
