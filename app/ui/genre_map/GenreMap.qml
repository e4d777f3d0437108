import QtQuick
import Kestrand

// The genres page's map: the library's genres as stars that turn, zoom and glow, a dive into a
// genre's artists, the breadcrumb back out, and at the bottom-left the hint or the panel of what
// is selected. What it shows and does is worked out by its GenreMapState.
Item {
    id: map

    // Set by the genres page.
    property real topInset: 0
    property var ring: null
    property var navigator: null
    property var page: null
    property var mapData: null
    property alias mapState: view

    readonly property string mode: view.mode
    readonly property var mapStyle: Fx.monoAt(10.5, Fx.sub, 500)

    // From the map or any of its panels: clear the selection, else surface.
    Keys.onEscapePressed: (event) => { event.accepted = view.escape() }

    GenreMapState {
        id: view
        mapData: map.mapData
        page: map.page
        topInset: map.topInset
        still: SystemMotion.reduced
        tickerOn: map.visible && map.width > 0
        onShifted: if (typeof map.ring === "function") map.ring()
        onFocusRequested: surface.forceActiveFocus()
    }

    FrameAnimation {
        running: view.ticking
        onTriggered: view.tick(elapsedTime)
    }

    FxEmpty {
        objectName: "genreMapEmpty"
        visible: map.mode === "empty"
        anchors.fill: parent
        anchors.topMargin: map.topInset
        title: "No genres"
        hint: "Genre tags on your albums show up here as a map."
    }

    Item {
        id: surface
        objectName: "genreMapSurface"
        anchors.fill: parent
        visible: map.mode !== "empty" && map.mode !== "loading"
        focus: true
        // A Tab stop: the arrows move the current star or rim marker, Enter picks it (Escape is
        // the map's).
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            const plain = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
            if (!plain) {
                event.accepted = false
                return
            }
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                event.accepted = event.isAutoRepeat || view.pickCursor()
            else
                event.accepted = view.moveCursor(event.key)
        }
        Accessible.role: Accessible.Graphic
        Accessible.name: view.accessibleLabel
        onWidthChanged: view.setSize(width, height)
        onHeightChanged: view.setSize(width, height)
        Component.onCompleted: view.setSize(width, height)

        GenreMapCanvas {
            anchors.fill: parent
            map: view
        }
        StarFieldItem {
            objectName: "genreMapStars"
            anchors.fill: parent
            map: view
        }
        GenreMapCanvas {
            objectName: "genreMapOverlay"
            anchors.fill: parent
            map: view
            over: true
        }
        FxFocusRing {
            objectName: "genreMapMarkerRing"
            anchors.fill: undefined
            x: view.markerRing.x
            y: view.markerRing.y
            width: view.markerRing.width
            height: view.markerRing.height
            radius: 4
            shown: surface.activeFocus && view.markerRing.width > 0
        }

        MouseArea {
            id: pointer
            objectName: "genreMapPointer"
            anchors.fill: parent
            enabled: surface.visible
            hoverEnabled: true
            cursorShape: view.cursor === "grabbing" ? Qt.ClosedHandCursor
                         : view.cursor === "pointing" ? Qt.PointingHandCursor : Qt.OpenHandCursor
            property point last
            property point start
            property bool dragged: false
            property real lastAt: 0
            property real velocity: 0
            onPressed: (mouse) => {
                start = Qt.point(mouse.x, mouse.y)
                last = start
                dragged = false
                velocity = 0
                lastAt = Date.now()
            }
            onPositionChanged: (mouse) => {
                if (!pressed) {
                    view.hoverAt(mouse.x, mouse.y)
                    return
                }
                if (!dragged && Math.hypot(mouse.x - start.x, mouse.y - start.y) < 4) return
                if (!dragged) {
                    dragged = true
                    view.dragStart()
                }
                const now = Date.now()
                const dx = mouse.x - last.x
                if (now > lastAt) velocity = dx / ((now - lastAt) / 1000)
                lastAt = now
                view.dragUpdate(dx, mouse.y - last.y, 1, 1)
                last = Qt.point(mouse.x, mouse.y)
            }
            onReleased: (mouse) => {
                if (dragged) {
                    view.dragEnd(Date.now() - lastAt > 80 ? 0 : velocity)
                    dragged = false
                } else {
                    view.tap(mouse.x, mouse.y)
                }
            }
            onExited: view.leave()
            onWheel: (wheel) => view.wheel(-wheel.angleDelta.y)
        }
        PinchHandler {
            target: null
            property real base: 1
            onActiveChanged: if (active) view.dragStart(); else view.dragEnd(0)
            onActiveScaleChanged: view.dragUpdate(0, 0, activeScale, 2)
        }
    }

    GenreMapBreadcrumb {
        objectName: "genreMapBreadcrumb"
        visible: map.mode === "system" || map.mode === "artist"
        x: 32
        y: map.topInset + 4
        name: view.divedName
        dot: view.divedColor
        back: () => view.surface()
    }

    // The bottom panel: the hint, the genre panel or the artist readout; a new subject fades in.
    Item {
        id: bottom
        objectName: "genreMapBottom"
        visible: surface.visible
        anchors.fill: parent
        anchors.margins: 24
        anchors.topMargin: map.topInset + 24

        property string shownKey: ""
        property int front: 0
        function snapshot() {
            return { mode: view.mode, hint: view.hint, genre: view.genrePanel, artist: view.artistPanel,
                     covers: view.covers }
        }
        property var last: snapshot()
        Connections {
            target: view
            function onChanged() {
                if (view.panelKey !== bottom.shownKey) {
                    const leaving = bottom.front === 0 ? slotA : slotB
                    const coming = bottom.front === 0 ? slotB : slotA
                    leaving.frozen = bottom.last
                    leaving.leave()
                    coming.frozen = null
                    coming.arrive()
                    bottom.front = 1 - bottom.front
                    bottom.shownKey = view.panelKey
                }
                bottom.last = bottom.snapshot()
            }
        }
        Component.onCompleted: shownKey = view.panelKey

        GenreMapSlot {
            id: slotA
            objectName: "genreMapPanelA"
            map: view
            area: bottom
            live: bottom.front === 0
        }
        GenreMapSlot {
            id: slotB
            objectName: "genreMapPanelB"
            map: view
            area: bottom
            live: bottom.front === 1
            opacity: 0
        }
    }
}
