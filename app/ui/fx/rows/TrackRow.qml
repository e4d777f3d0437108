import QtQuick
import Kestrand

// One line of a track list: the number (a play button on hover, the playing bars for the current
// track), one cell per visible column and a menu button that shows on hover. The row knows
// nothing of the list or of playback: the list hands it the track's row data (FxViews' map),
// its flags and its actions. With a select action a press selects at once (Shift extends,
// Ctrl or Meta toggles) and a second press on the same track within 350 ms plays it; without
// one a click plays.
Item {
    id: trackRow

    property var track: ({})
    property var columns: ["title", "artist", "album", "duration"]
    property int number: 0
    property real rowHeight: 48
    property bool compact: false
    property bool playing: false
    property bool current: false
    property bool selected: false
    property bool stripe: false
    property bool off: false
    property var titleOverride: undefined
    property var subtitleOverride: undefined
    property bool composers: true
    property color libraryColour: "transparent"
    property string albumArt: ""
    property real rating: 0
    // The settings store the format cell follows (see FormatBadge), or null for every setting on.
    property QtObject settings: null
    property var play: null
    property var select: null          // (extend, toggle)
    property var composerAction: null  // (credit)
    // The artist cell's names as links ({text, plain, refs}) and what a name opens (its {name, id}).
    property var artistLine: null
    property var artistAction: null    // (ref)
    property var rate: null            // (rating)
    property var contextMenu: null     // (global point)
    property Component menuButton: null
    // The gallery's way to show the hovered look without a pointer.
    property bool previewHover: false
    // Set by a list while the row waits in its pool: a row reused for another line shows that
    // line's fill at once, and only hovering and selecting fade.
    property bool pooled: false

    readonly property bool hovered: hover.hovered || previewHover
    readonly property bool hasTrailing: !(compact && menuButton === null)
    readonly property real leadingWidth: compact ? 28 : 44
    readonly property real innerWidth: Math.max(0, width - 16 - leadingWidth - (hasTrailing ? 36 : 0))
    readonly property var widths: FxViews.trackColumnWidths(columns, innerWidth)
    readonly property color titleColour: FxViews.trackTitleColour(playing || current, off)
    readonly property bool showsArtistColumn: columns.indexOf("artist") >= 0

    // The cells' texts share the row's looks.
    readonly property var cellLook: Fx.derive(Fx.row, 13, Fx.sub)

    implicitHeight: rowHeight
    height: rowHeight
    onHoveredChanged: if (hovered) menuSlot.wanted = true
    Behavior on height { NumberAnimation { duration: 120 } }

    Rectangle {
        objectName: "rowFill"
        anchors.fill: parent
        radius: 8
        color: trackRow.hovered || trackRow.selected ? Fx.raised
               : trackRow.stripe ? Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.5) : "transparent"
        border.width: trackRow.selected ? 1 : 0
        border.color: Fx.line
        Behavior on color { enabled: !trackRow.pooled; ColorAnimation { duration: 120 } }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 500
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                if (typeof trackRow.select === "function" && !trackRow.selected) trackRow.select(false, false)
                if (typeof trackRow.contextMenu === "function") trackRow.contextMenu(trackRow.mapToGlobal(mouse.x, mouse.y))
                return
            }
            if (typeof trackRow.select !== "function") return
            if (FxViews.trackPressed(String(trackRow.track.id))) {
                if (typeof trackRow.play === "function") trackRow.play()
                return
            }
            const toggle = (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
            trackRow.select((mouse.modifiers & Qt.ShiftModifier) !== 0, toggle)
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && typeof trackRow.select !== "function" && typeof trackRow.play === "function")
                trackRow.play()
        }
        onPressAndHold: (mouse) => {
            if (typeof trackRow.contextMenu === "function") trackRow.contextMenu(trackRow.mapToGlobal(mouse.x, mouse.y))
        }
    }

    Row {
        id: cells
        x: 8
        width: trackRow.width - 16
        height: trackRow.height

        Item {
            id: leading
            objectName: "leadingCell"
            width: trackRow.leadingWidth
            height: parent.height
            // The bars, the hover play button and the menu button are made only when shown: a
            // long list makes a row for every line that scrolls into view.
            Loader {
                active: trackRow.playing || trackRow.current
                anchors.right: parent.right
                anchors.rightMargin: trackRow.compact ? 10 : 12
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: NowPlayingBars {
                    glyphHeight: 14
                    barWidth: 3
                    playing: trackRow.playing
                    solidColor: Fx.accentSoft
                }
            }
            Loader {
                active: !(trackRow.playing || trackRow.current) && trackRow.hovered
                anchors.right: parent.right
                anchors.rightMargin: trackRow.compact ? 10 : 14
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                sourceComponent: Item {
                    FxIcon {
                        objectName: "rowPlay"
                        anchors.fill: parent
                        size: 16
                        icon: "play"
                        color: Fx.text
                    }
                    Tap { action: typeof trackRow.play === "function" ? trackRow.play : null }
                }
            }
            Mono {
                objectName: "rowNumber"
                visible: !(trackRow.playing || trackRow.current) && !trackRow.hovered
                anchors.right: parent.right
                anchors.rightMargin: trackRow.compact ? 10 : 14
                anchors.verticalCenter: parent.verticalCenter
                size: 11
                tint: Fx.dim
                text: String(trackRow.number)
                horizontalAlignment: Text.AlignRight
            }
        }

        Repeater {
            model: trackRow.columns
            // The cell is the loader itself: a long list makes a row for every line that scrolls
            // into view. Its content keeps 12 px from the next column (`gap`); fixed ones fill it.
            Loader {
                id: cell
                objectName: "cell_" + modelData
                readonly property string column: modelData
                readonly property bool fixed: FxViews.trackColumnFixed(modelData)
                readonly property real gap: fixed ? 0 : 12
                width: trackRow.widths[index] !== undefined ? trackRow.widths[index] : 0
                height: cells.height
                // Texts elide within their cell and the mono ones clip themselves; only the badge
                // and the stars can reach past theirs. A clip costs the renderer on every frame.
                clip: column === "format" || column === "rating"
                opacity: trackRow.off && column !== "title" ? 0.5 : 1
                sourceComponent: {
                    switch (cell.column) {
                    case "title": return titleCell
                    case "format": return formatCell
                    case "rating": return ratingCell
                    case "library": return libraryCell
                    case "album": return albumCell
                    case "composer": return composerCell
                    case "artist": return trackRow.artistLine && typeof trackRow.artistAction === "function" ? artistLinksCell : textCell
                    case "duration": return durationCell
                    case "year": case "bpm": return monoCell
                    default: return textCell
                    }
                }
            }
        }

        Item {
            visible: trackRow.hasTrailing
            width: trackRow.hasTrailing ? 36 : 0
            height: parent.height
            Loader {
                id: menuSlot
                // Kept once made, so that it fades out when the pointer leaves.
                property bool wanted: trackRow.previewHover
                active: wanted
                anchors.centerIn: parent
                sourceComponent: trackRow.menuButton
                opacity: trackRow.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
        }
    }

    Component {
        id: titleCell
        Item {
            Column {
                anchors.verticalCenter: parent.verticalCenter
                readonly property string subtitle: trackRow.subtitleOverride !== undefined ? String(trackRow.subtitleOverride)
                                                   : trackRow.showsArtistColumn ? "" : (trackRow.track.artistName || "")
                Row {
                    width: parent.width
                    spacing: 8
                    // A right-to-left title stands at the right, as its artist line does.
                    layoutDirection: titleText.effectiveHorizontalAlignment === Text.AlignRight ? Qt.RightToLeft : Qt.LeftToRight
                    FxText {
                        id: titleText
                        objectName: "rowTitle"
                        width: Math.min(implicitWidth, parent.width - (offBadge.active ? offBadge.width + 8 : 0))
                        style: Fx.derive(Fx.rowTitle, 13.5, trackRow.titleColour, trackRow.playing || trackRow.current ? 600 : 500)
                        text: trackRow.titleOverride !== undefined ? String(trackRow.titleOverride) : (trackRow.track.title || "")
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Loader {
                        id: offBadge
                        active: trackRow.off
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: OffBadge {}
                    }
                }
                FxText {
                    objectName: "rowSubtitle"
                    visible: text !== ""
                    width: parent.width
                    style: Fx.derive(Fx.rowSub, 12, trackRow.off ? Fx.dim : Fx.sub)
                    text: parent.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                width: parent.width - (parent.parent ? parent.parent.gap : 0)
            }
        }
    }

    Component {
        id: textCell
        FxText {
            style: trackRow.cellLook
            rightPadding: parent ? parent.gap : 0
            text: {
                switch (parent ? parent.column : "") {
                case "artist": return trackRow.track.artistName || ""
                case "mood": return trackRow.track.mood || ""
                case "grouping": return trackRow.track.grouping || ""
                default: return ""
                }
            }
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Component {
        id: artistLinksCell
        Text {
            id: links
            readonly property var look: trackRow.cellLook
            text: trackRow.artistLine.text
            textFormat: Text.StyledText
            rightPadding: parent ? parent.gap : 0
            font: look.font
            color: look.colour
            linkColor: look.colour
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            verticalAlignment: Text.AlignVCenter
            Accessible.name: trackRow.artistLine.plain
            onLinkActivated: (link) => {
                const at = FxCards.linkIndex(link)
                if (at >= 0 && trackRow.artistLine.refs[at]) trackRow.artistAction(trackRow.artistLine.refs[at])
            }
            HoverHandler { cursorShape: links.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }

    Component {
        id: composerCell
        Item {
            FxText {
                width: parent.width - (parent.parent ? parent.parent.gap : 0)
                height: parent.height
                style: trackRow.cellLook
                text: trackRow.composers ? (trackRow.track.composerText || "") : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                TapHandler {
                    enabled: trackRow.composers && typeof trackRow.composerAction === "function" && trackRow.track.composers
                             && trackRow.track.composers.length === 1
                    onTapped: trackRow.composerAction(trackRow.track.composers[0])
                }
            }
        }
    }

    Component {
        id: albumCell
        Item {
            ArtPeek {
                width: parent.width - (parent.parent ? parent.parent.gap : 0)
                height: parent.height
                address: trackRow.albumArt
                FxText {
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    style: Fx.derive(Fx.row, 13, trackRow.track.albumBlank ? Fx.dim : Fx.sub)
                    text: trackRow.track.albumBlank ? "Unknown album" : (trackRow.track.albumTitle || "")
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    Component {
        id: monoCell
        Mono {
            size: 11
            tint: Fx.sub
            rightPadding: parent ? parent.gap : 0
            text: parent && parent.column === "year" ? (trackRow.track.year || "") : (trackRow.track.bpm || "")
        }
    }

    Component {
        id: durationCell
        Mono {
            size: 11
            tint: Fx.sub
            rightPadding: parent ? parent.gap : 0
            text: trackRow.track.duration || ""
            horizontalAlignment: Text.AlignRight
        }
    }

    Component {
        id: formatCell
        Item {
            FormatBadge {
                objectName: "rowFormat"
                anchors.verticalCenter: parent.verticalCenter
                track: trackRow.track
                size: 10
                settings: trackRow.settings
            }
        }
    }

    Component {
        id: libraryCell
        Row {
            spacing: 6
            LibraryDot {
                visible: trackRow.libraryColour.a > 0
                anchors.verticalCenter: parent.verticalCenter
                size: 6
                on: true
                dotColor: trackRow.libraryColour
            }
            FxText {
                width: parent.width - (trackRow.libraryColour.a > 0 ? 12 : 0) - (parent.parent ? parent.parent.gap : 0)
                height: parent.height
                style: trackRow.cellLook
                text: trackRow.track.libraryName || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Component {
        id: ratingCell
        Item {
            StarRating {
                objectName: "rowStars"
                anchors.verticalCenter: parent.verticalCenter
                width: 5 * 13 + 4 * 1.5
                height: 13
                value: trackRow.rating
                size: 13
                gap: 1.5
                alignLeft: true
                pickerSize: 26
                showEmpty: trackRow.hovered
                rate: typeof trackRow.rate === "function" ? trackRow.rate : null
            }
        }
    }
}
