import QtQuick
import Kestrand

// The transport buttons in one centred row: shuffle (or a book's speed), previous, play, next,
// repeat (or a book's sleep timer) and the visualizer, with empty slots that keep the play button
// in the middle. Each button keeps its identity across changes, so hover and tooltips survive.
Item {
    id: row

    property QtObject service: null
    property real size: 34
    property real iconSize: 18
    property real playSize: 40
    property bool sides: true
    property var shortcutHints: true // true, false, or undefined for no tooltip on play
    property real gap: 16
    property bool showShuffle: true
    property bool showRepeat: true
    property var onVisualizer: null
    property bool visualizerOpen: false
    property string tipSide: "top"
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: transport

    readonly property var speedButton: typeof screens !== "undefined" && screens ? screens.of("BookSpeedButton") : null
    readonly property var sleepButton: typeof screens !== "undefined" && screens ? screens.of("BookSleepButton") : null

    readonly property bool leftShown: sides && (showShuffle || transport.book)
    readonly property bool rightShown: sides && (showRepeat || transport.book)
    readonly property bool visualizerShown: sides && typeof onVisualizer === "function"
    readonly property int balance: transport.balanceOf(leftShown, rightShown, visualizerShown)

    implicitWidth: buttons.implicitWidth
    implicitHeight: Math.max(size, playSize)

    TransportRowModel {
        id: transport
        service: row.service
        stores: row.storeTree
    }

    // A circular arrow with the seconds a book skips written inside it.
    component SkipGlyph: Text {
        property real boxSize: 18
        anchors.centerIn: parent
        anchors.verticalCenterOffset: boxSize * 0.06
        textFormat: Text.PlainText
        font: Fx.monoAt(Math.max(6, boxSize * 0.3), undefined, 700).font
        color: Fx.text
    }

    Row {
        id: buttons
        anchors.centerIn: parent
        spacing: row.gap

        Repeater {
            model: row.balance > 0 ? row.balance : 0
            Item { width: row.size; height: row.size }
        }

        Item {
            objectName: "transport.shuffle"
            visible: row.leftShown
            width: row.size
            height: row.size
            anchors.verticalCenter: parent.verticalCenter
            FxIconButton {
                objectName: "shuffleButton"
                visible: !transport.book
                boxSize: row.size
                iconSize: row.iconSize
                icon: "shuffle"
                tooltip: transport.shuffleTip
                tipSide: row.tipSide
                active: transport.shuffled
                action: () => transport.toggleShuffle()
            }
            Loader {
                active: transport.book && row.speedButton !== null
                sourceComponent: row.speedButton
                onLoaded: {
                    const given = { service: () => row.service, size: () => row.size, iconSize: () => row.iconSize }
                    for (const name in given) if (item.hasOwnProperty(name)) item[name] = Qt.binding(given[name])
                }
            }
        }

        FxIconButton {
            objectName: "transport.previous"
            anchors.verticalCenter: parent.verticalCenter
            boxSize: row.size
            iconSize: transport.book ? row.iconSize + 4 : row.iconSize
            icon: transport.book ? "history" : "skipBack"
            color: Fx.text
            tooltip: transport.previousTip
            tipSide: row.tipSide
            action: transport.hasTrack ? () => transport.previous() : null
            SkipGlyph { visible: transport.book; boxSize: row.iconSize + 4; text: "15" }
        }

        FxIconButton {
            objectName: "transport.play"
            anchors.verticalCenter: parent.verticalCenter
            boxSize: row.playSize
            iconSize: 0.55 * row.playSize
            filled: true
            icon: transport.playing ? "pause" : "play"
            tooltip: row.shortcutHints === undefined ? "" : row.shortcutHints ? transport.playTip : transport.playLabel
            tipSide: row.tipSide
            accessibleName: transport.playing ? "Pause" : "Play"
            action: transport.playEnabled ? () => transport.playPause() : null
        }

        FxIconButton {
            objectName: "transport.next"
            anchors.verticalCenter: parent.verticalCenter
            boxSize: row.size
            iconSize: transport.book ? row.iconSize + 4 : row.iconSize
            icon: transport.book ? "forward" : "skipForward"
            color: Fx.text
            tooltip: transport.nextTip
            tipSide: row.tipSide
            action: transport.hasTrack ? () => transport.next() : null
            SkipGlyph { visible: transport.book; boxSize: row.iconSize + 4; text: "30" }
        }

        Item {
            objectName: "transport.repeat"
            visible: row.rightShown
            width: row.size
            height: row.size
            anchors.verticalCenter: parent.verticalCenter
            FxIconButton {
                objectName: "repeatButton"
                visible: !transport.book
                boxSize: row.size
                iconSize: row.iconSize
                icon: "repeat"
                tooltip: transport.repeatTip
                tipSide: row.tipSide
                active: transport.repeat !== "off"
                badge: transport.repeat === "one" ? repeatOne : null
                action: () => transport.cycleRepeat()
            }
            Loader {
                active: transport.book && row.sleepButton !== null
                sourceComponent: row.sleepButton
                onLoaded: {
                    const given = { service: () => row.service, size: () => row.size, iconSize: () => row.iconSize }
                    for (const name in given) if (item.hasOwnProperty(name)) item[name] = Qt.binding(given[name])
                }
            }
        }

        FxIconButton {
            objectName: "transport.visualizer"
            visible: row.visualizerShown
            anchors.verticalCenter: parent.verticalCenter
            boxSize: row.size
            iconSize: row.iconSize
            icon: "waveform"
            tooltip: row.shortcutHints !== true ? transport.visualizerLabel(row.visualizerOpen)
                     : row.visualizerOpen ? transport.closeVisualizerTip : transport.visualizerTip
            tipSide: row.tipSide
            active: row.visualizerOpen
            action: typeof row.onVisualizer === "function" ? () => row.onVisualizer() : null
        }

        Repeater {
            model: row.balance < 0 ? -row.balance : 0
            Item { width: row.size; height: row.size }
        }
    }

    Component {
        id: repeatOne
        Rectangle {
            objectName: "repeatOneBadge"
            width: 12
            height: 12
            radius: 6
            color: Fx.lime
            Text {
                anchors.centerIn: parent
                text: "1"
                textFormat: Text.PlainText
                font: Fx.monoAt(8, undefined, 700).font
                color: Fx.onLime
            }
        }
    }
}
