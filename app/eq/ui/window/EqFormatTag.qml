import QtQuick
import Kestrand

// The player bar's format tag: the playing track's format badge and, while exclusive mode is on
// and there is room, the "EM" chip, in a pill that opens the signal-path card above itself.
EqPress {
    id: tag
    objectName: "eqFormatTag"

    property var track: null
    property Component roll: null
    property QtObject settings: null
    property var storeTree: typeof stores !== "undefined" ? stores : null
    // The width the bar offers the tag.
    property real offered: 0
    readonly property alias model: state

    EqSignalState {
        id: state
        stores: tag.storeTree
        track: tag.track || ({})
        offeredWidth: tag.offered
    }
    EqBarState {
        id: bar
        stores: tag.storeTree
    }

    readonly property real padLeft: 3
    readonly property real padRight: state.chipShown || state.hiRes ? 3 : 8
    readonly property real chipPart: state.chipShown ? (state.hiRes ? 3 : 8) + chip.implicitWidth : 0

    // Nothing to show, or format tags turned off: no pill either.
    visible: !badge.look.empty
    implicitHeight: 28
    implicitWidth: padLeft + badge.contentWidth + chipPart + padRight
    height: 28
    width: implicitWidth
    radius: 7
    inset: -2
    label: state.tagLabel
    onPress: () => EqPopover.showCard(tag, tag, card)

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: tag.hovered ? Eq.raisedHigh : Eq.raised
        border.width: 1
        border.color: Eq.border
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Item {
        anchors.fill: parent
        clip: true
        FormatBadge {
            id: badge
            objectName: "eqFormatTagBadge"
            // The badge draws its content at its right end.
            x: tag.padLeft + contentWidth - width
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, (tag.offered > 0 ? tag.offered : 400) - tag.padLeft - tag.padRight - tag.chipPart)
            height: 22
            track: tag.track
            settings: tag.settings
            fit: true
            outline: false
            roll: tag.roll
            readonly property real contentWidth: measured.length > 0 ? Math.min(width, measured[formIndex].width) : 0
        }
        ExclusiveChip {
            id: chip
            visible: state.chipShown
            x: tag.padLeft + badge.contentWidth + (state.hiRes ? 3 : 8)
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    property Component card: Component {
        SignalPath {
            track: tag.track || ({})
            storeTree: tag.storeTree
            hintLines: bar.tipLines
        }
    }
}
