import QtQuick
import QtQuick.Controls
import Kestrand

// A rating of five stars in half steps (0 to 10; 0 is not rated). Read-only without `rate`;
// editable in place by hover preview, click and keys; with `pickerSize` (or `compact`, a figure and
// one star) editing goes through a small floating picker that opens on hover.
FocusScope {
    id: stars

    property real value: 0
    property var rate: null // receives a new rating; without it the stars are read-only
    property real size: 13
    property real gap: 1.5
    property bool showEmpty: false
    property var pickerSize: undefined
    property bool alignLeft: false
    property bool compact: false

    readonly property bool editable: typeof rate === "function"
    readonly property var pickerStars: pickerSize !== undefined && pickerSize !== null ? pickerSize
                                       : compact ? 26 : undefined
    readonly property bool picks: pickerStars !== undefined && editable
    property var hover: undefined
    readonly property bool focused: activeFocus && editable
    readonly property real shownValue: hover !== undefined ? hover : value
    readonly property int shown: FxViews.clampedRating(shownValue)
    readonly property int current: FxViews.clampedRating(value)
    readonly property bool blank: shown === 0 && !showEmpty && hover === undefined && !focused
    readonly property real rowWidth: 5 * size + 4 * gap
    readonly property var starRow: FxViews.starRow(shown, hover !== undefined)
    readonly property bool pickerOpen: pickerLoader.active

    implicitWidth: compact ? compactRow.implicitWidth : rowWidth
    implicitHeight: size
    activeFocusOnTab: editable

    Accessible.role: Accessible.Slider
    Accessible.name: "Rating"
    Accessible.description: FxViews.starsText(value)
    Accessible.onIncreaseAction: if (editable && current < 10) rate(current + 1)
    Accessible.onDecreaseAction: if (editable && current > 0) rate(current - 1)

    function set(x) {
        if (!editable) return
        rate(FxViews.ratingAfterPick(x, value))
    }

    Item {
        id: face
        width: stars.compact ? compactRow.implicitWidth : stars.rowWidth
        height: stars.size
        x: stars.alignLeft || stars.compact ? 0 : (stars.width - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        visible: !stars.blank

        StarGlyphs {
            id: five
            objectName: "starGlyphs"
            visible: !stars.compact && !stars.blank
            glyphs: stars.starRow.glyphs
            colors: stars.starRow.colors
            size: stars.size
            gap: stars.gap
            width: implicitWidth
            height: implicitHeight
        }

        // The figure and one star only in the compact form: full rows of stars fill long lists.
        Loader {
            id: compactRow
            active: stars.compact
            visible: stars.compact && !stars.blank
            sourceComponent: Row {
                spacing: stars.gap + 1
                FxText {
                    objectName: "starsFigure"
                    visible: stars.shown >= 1
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.row, 12, Fx.sub, 600)
                    lineHeight: 16
                    text: FxViews.starsFigure(stars.shownValue)
                }
                StarGlyphs {
                    glyphs: [stars.shown >= 1 ? "filled" : "outlined"]
                    colors: [stars.shown >= 1 ? Fx.accentSoft : Fx.dim]
                    size: stars.size
                    gap: 0
                    width: implicitWidth
                    height: implicitHeight
                }
            }
        }

        Rectangle {
            visible: stars.focused
            anchors.fill: parent
            anchors.margins: -2
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Fx.accentSoft
        }
    }

    HoverHandler {
        id: hoverHandler
        enabled: stars.editable
        cursorShape: Qt.PointingHandCursor
        onPointChanged: {
            if (!hovered) return
            if (stars.picks) {
                stars.openPicker()
            } else {
                const x = point.position.x - face.x
                stars.hover = x <= stars.rowWidth ? FxViews.ratingAt(x, stars.size, stars.gap) : undefined
            }
        }
        onHoveredChanged: {
            if (hovered) {
                if (stars.picks) stars.openPicker()
                return
            }
            stars.hover = undefined
            if (stars.picks) closeTimer.restart()
        }
    }

    TapHandler {
        enabled: stars.editable
        onTapped: (point) => {
            stars.forceActiveFocus(Qt.MouseFocusReason)
            if (stars.compact) {
                stars.openPicker()
                return
            }
            const x = point.position.x - face.x
            if (x >= 0 && x <= stars.rowWidth) stars.set(FxViews.ratingAt(x, stars.size, stars.gap))
        }
    }

    Keys.onPressed: (event) => {
        if (!stars.editable) { event.accepted = false; return }
        const next = FxViews.ratingAfterKey(event.key, stars.value)
        if (next < 0) { event.accepted = false; return }
        event.accepted = true
        if (next !== stars.current) stars.rate(next)
    }

    // The floating picker: it stays open while the pointer travels from the stars into it.
    Timer {
        id: closeTimer
        interval: 120
        onTriggered: stars.closePicker()
    }
    function hold() { closeTimer.stop() }
    function openPicker() {
        closeTimer.stop()
        if (pickerLoader.active) return
        const overlay = stars.Overlay.overlay
        if (!overlay || stars.width <= 0 || overlay.width <= 0) return
        pickerLoader.active = true
    }
    function closePicker() {
        closeTimer.stop()
        pickerLoader.active = false
    }
    onPicksChanged: if (!picks) closePicker()
    Component.onDestruction: closePicker()

    // The picker is loaded by its address: it shows a StarRating itself.
    Loader {
        id: pickerLoader
        active: false
        // In the window's overlay only while open: a list makes a rating for every row it shows.
        parent: active ? stars.Overlay.overlay : stars
        z: 1000
        source: "StarPicker.qml"
        readonly property point anchorPoint: active && parent && parent !== stars
                                             ? stars.mapToItem(parent, stars.alignLeft ? stars.rowWidth / 2 : stars.width / 2,
                                                               stars.height / 2)
                                             : Qt.point(0, 0)
        readonly property point place: active && parent && parent !== stars
                                       ? FxViews.starPickerPosition(anchorPoint, Qt.size(parent.width, parent.height))
                                       : Qt.point(0, 0)
        x: place.x
        y: place.y
        onLoaded: {
            item.objectName = "starPicker"
            item.value = Qt.binding(() => stars.value)
            item.picked.connect((rating) => { if (stars.editable) stars.rate(rating) })
            item.entered.connect(() => stars.hold())
            item.exited.connect(() => closeTimer.restart())
        }
    }
}
