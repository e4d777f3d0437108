import QtQuick
import Kestrand

// The format of a track at a glance: the codec cap in its family's colours, joined on its right by
// the numbers (depth/rate and bit rate) in the colour and frame of the format's tier. With `fit`
// the richest form that fits the width given is shown (full, without the rate, without the bit
// rate, the cap alone), and the cap alone is scaled down when even that does not fit.
Item {
    id: badge

    property var codec: undefined
    property var bitrate: undefined
    property var sampleRate: undefined
    property var bitDepth: undefined
    // A track's row data (FxViews' map of a track) sets all four at once.
    property var track: null
    property real size: 10.5
    property bool fit: false
    property bool outline: true
    // The settings store (showFormat, showFormatBitrate, showFormatSampleRate, formatColours);
    // without one every setting counts as on.
    property QtObject settings: null
    // The caller's change animation: a component with the properties `rollKey` (a text made from
    // the piece's content) and `piece` (a component drawing it), which shows the piece in its
    // place. Each piece of the badge that can change (the cap, the numbers, the dot, the bit
    // rate) goes through it. A piece keeps the content it was made with, so a roll makes a new
    // one from `piece` when the key changes and may animate the old one out: only the pieces
    // whose content changed move.
    property Component roll: null

    readonly property var look: FxViews.formatBadge(track ? track.codec : codec, track ? track.bitrate : bitrate,
                                                    track ? track.sampleRate : sampleRate,
                                                    track ? track.bitDepth : bitDepth, outline, settingsWatch.source)
    readonly property var monoFont: Fx.monoAt(size, undefined, 500).font

    // The forms measured once per look: the layout only compares them with the space, and only
    // a badge that fits its width has one to compare.
    readonly property var measured: {
        const list = []
        if (!fit || look.empty) return list
        const capWidth = metrics.advanceWidth(look.cap) + 8
        for (let i = 0; i < look.forms.length; ++i) {
            const form = look.forms[i]
            const width = capWidth + (form.hasNumbers ? metrics.advanceWidth(form.text) + look.padLeft + look.padRight : 0)
            list.push({ width: width, height: metrics.height + 6 })
        }
        return list
    }
    readonly property int formIndex: {
        if (!fit || measured.length === 0) return 0
        for (let i = 0; i < measured.length; ++i) {
            if (measured[i].width <= width + 0.01 && measured[i].height <= height + 0.01) return i
        }
        return measured.length - 1
    }
    readonly property var form: look.empty ? null : look.forms[formIndex]
    readonly property bool scaledDown: fit && measured.length > 0 && (measured[formIndex].width > width + 0.01
                                                                      || measured[formIndex].height > height + 0.01)
    readonly property string numbersText: form && form.hasNumbers ? form.text : ""
    readonly property string capText: look.empty ? "" : look.cap
    // The pieces a roll is given: the depth and rate, the dot between, the bit rate.
    readonly property string numbersPart: form && form.hasNumbers ? form.numbers : ""
    readonly property string extraPart: form && form.hasNumbers && form.extra !== undefined && form.extra !== null
                                        ? form.extra : ""
    readonly property bool dotShown: numbersPart !== "" && extraPart !== ""
    readonly property bool rolling: roll !== null
    readonly property real padLeft: look.padLeft !== undefined ? look.padLeft : 0
    readonly property real padRight: look.padRight !== undefined ? look.padRight : 0

    implicitWidth: look.empty ? 0 : content.implicitWidth
    implicitHeight: look.empty ? 0 : content.implicitHeight
    visible: !look.empty

    // Rebuilds when one of the four settings changes (and only then).
    QtObject {
        id: settingsWatch
        property QtObject source: badge.settings
        property int generation: 0
    }
    Connections {
        target: badge.settings
        ignoreUnknownSignals: true
        function onChanged() {
            const was = badge.settings
            settingsWatch.source = null
            settingsWatch.source = was
        }
    }

    FontMetrics {
        id: metrics
        font: badge.monoFont
    }

    Row {
        id: content
        objectName: "formatBadgeContent"
        anchors.right: badge.fit ? parent.right : undefined
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: Item.Right
        scale: badge.scaledDown && implicitWidth > 0
               ? Math.min(badge.width / implicitWidth, badge.height > 0 ? badge.height / implicitHeight : 1) : 1

        Item {
            id: cap
            objectName: "formatCap"
            implicitWidth: capShown.implicitWidth + 8
            implicitHeight: metrics.height + 6
            width: implicitWidth
            height: implicitHeight
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: badge.look.capFill !== undefined ? badge.look.capFill : "transparent"
            }
            Rectangle {
                // Square right corners where the numbers part joins.
                visible: numbers.visible
                anchors.right: parent.right
                width: 4
                height: parent.height
                color: badge.look.capFill !== undefined ? badge.look.capFill : "transparent"
            }
            RolledPiece {
                id: capShown
                objectName: "formatCapPiece"
                anchors.centerIn: parent
                text: badge.capText
                textName: "formatCapText"
                ink: badge.look.capInk !== undefined ? badge.look.capInk : "black"
            }
        }

        Item {
            id: numbers
            objectName: "formatNumbers"
            visible: badge.numbersText !== ""
            implicitWidth: (badge.rolling ? numbersRow.implicitWidth : numbersLabel.implicitWidth)
                           + badge.shownPadLeft + badge.shownPadRight
            implicitHeight: cap.height
            width: visible ? implicitWidth : 0
            height: cap.height
            Rectangle {
                visible: badge.look.hasWash === true
                anchors.fill: parent
                radius: 4
                color: badge.shownWash
            }
            Rectangle {
                visible: badge.look.hasWash === true
                width: 4
                height: parent.height
                color: badge.shownWash
            }
            TagBorder {
                objectName: "formatFrame"
                visible: badge.look.frame !== "none"
                anchors.fill: parent
                dashed: badge.look.frame === "dashed"
                color: Fx.line
            }
            Text {
                id: numbersLabel
                objectName: "formatNumbersText"
                visible: !badge.rolling
                x: badge.shownPadLeft
                anchors.verticalCenter: parent.verticalCenter
                text: badge.numbersText
                textFormat: Text.PlainText
                font: badge.monoFont
                color: badge.numbersInk
            }
            // The numbers in pieces only with a roll: a badge in a long list is made often.
            Loader {
                id: numbersRow
                active: badge.rolling
                x: badge.shownPadLeft
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Row {
                    objectName: "formatNumbersRow"
                    RolledPiece {
                        objectName: "formatNumbersPart"
                        text: badge.numbersPart
                        ink: badge.numbersInk
                    }
                    RolledPiece {
                        objectName: "formatDot"
                        text: badge.dotShown ? "·" : ""
                        ink: badge.numbersInk
                    }
                    RolledPiece {
                        objectName: "formatExtra"
                        text: badge.extraPart
                        ink: badge.numbersInk
                    }
                }
            }
        }
    }

    readonly property color numbersInk: look.numbersColour !== undefined ? look.numbersColour : Fx.sub
    // With a roll the numbers' padding and background follow a change over 300 ms; the motion is
    // made only for a roll, as a badge in a long list is made often.
    readonly property color washColour: look.wash !== undefined ? look.wash : "transparent"
    readonly property real shownPadLeft: motion.item ? motion.item.padLeft : padLeft
    readonly property real shownPadRight: motion.item ? motion.item.padRight : padRight
    readonly property color shownWash: motion.item ? motion.item.wash : washColour
    Loader {
        id: motion
        active: badge.rolling
        sourceComponent: Item {
            property real padLeft: badge.padLeft
            property real padRight: badge.padRight
            property color wash: badge.washColour
            Behavior on padLeft { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            Behavior on padRight { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            Behavior on wash { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
        }
    }

    // One piece of the badge: its text in the badge's mono type, or an empty box when it has none;
    // with a roll, whatever the roll makes of it under its key.
    component RolledPiece: Item {
        id: rolled
        property string text
        // The key is the content itself (the dot's is whether it shows), and follows it, so a
        // piece made when the key changes holds the new content.
        readonly property string rollKey: text
        property string textName
        property color ink
        implicitWidth: badge.rolling ? (rolledIn.item ? rolledIn.item.implicitWidth : 0) : plain.implicitWidth
        implicitHeight: metrics.height
        width: implicitWidth
        height: implicitHeight

        Text {
            id: plain
            objectName: rolled.textName
            visible: !badge.rolling
            anchors.centerIn: parent
            text: rolled.text
            textFormat: Text.PlainText
            font: badge.monoFont
            color: rolled.ink
        }
        readonly property Component piece: Component {
            Text {
                textFormat: Text.PlainText
                font: badge.monoFont
                color: rolled.ink
                Component.onCompleted: text = rolled.text
            }
        }
        Loader {
            id: rolledIn
            anchors.centerIn: parent
            active: badge.rolling
            sourceComponent: badge.roll
            onLoaded: {
                item.rollKey = Qt.binding(() => rolled.rollKey)
                item.piece = rolled.piece
            }
        }
    }
}
