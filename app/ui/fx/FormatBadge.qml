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

    readonly property var look: FxViews.formatBadge(track ? track.codec : codec, track ? track.bitrate : bitrate,
                                                    track ? track.sampleRate : sampleRate,
                                                    track ? track.bitDepth : bitDepth, outline, settingsWatch.source)
    readonly property var monoFont: Fx.monoAt(size, undefined, 500).font

    // The forms measured once per look: the layout only compares them with the space.
    readonly property var measured: {
        const list = []
        if (look.empty) return list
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
            implicitWidth: capLabel.implicitWidth + 8
            implicitHeight: Math.max(capLabel.implicitHeight, numbers.visible ? numbersLabel.implicitHeight : 0) + 6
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
            Text {
                id: capLabel
                objectName: "formatCapText"
                anchors.centerIn: parent
                text: badge.capText
                textFormat: Text.PlainText
                font: badge.monoFont
                color: badge.look.capInk !== undefined ? badge.look.capInk : "black"
            }
        }

        Item {
            id: numbers
            objectName: "formatNumbers"
            visible: badge.numbersText !== ""
            implicitWidth: numbersLabel.implicitWidth + badge.look.padLeft + badge.look.padRight
            implicitHeight: cap.height
            width: visible ? implicitWidth : 0
            height: cap.height
            Rectangle {
                visible: badge.look.hasWash === true
                anchors.fill: parent
                radius: 4
                color: badge.look.wash !== undefined ? badge.look.wash : "transparent"
            }
            Rectangle {
                visible: badge.look.hasWash === true
                width: 4
                height: parent.height
                color: badge.look.wash !== undefined ? badge.look.wash : "transparent"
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
                x: badge.look.padLeft
                anchors.verticalCenter: parent.verticalCenter
                text: badge.numbersText
                textFormat: Text.PlainText
                font: badge.monoFont
                color: badge.look.numbersColour !== undefined ? badge.look.numbersColour : Fx.sub
            }
        }
    }
}
