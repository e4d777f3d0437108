import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kestrand

// The control at the top of the sidebar that says which sources and libraries the library shows
// and opens the source menu: two lines and the dots of the libraries that are on, or one mark
// on the collapsed rail. Resting on it for 500 ms shows a card of the libraries in scope. It
// takes no room before the combined library exists. `manageSources` asks for the sources page of
// the settings.
Item {
    id: switcher
    objectName: "sourceSwitcher"

    property var appState: null
    property var filter: null
    property var settings: null
    property var artistsPass: null
    property bool collapsed: false
    // Whether someone answers `manageSources`; the menu's entries for it are off without.
    property bool canManage: false
    signal manageSources()

    property bool menuOpen: false
    readonly property var menu: menuLoader.item
    property bool cardShown: false
    readonly property alias scope: scope
    readonly property alias box: box
    readonly property alias focusNode: focusNode
    readonly property bool ring: focusNode.visualFocus

    SourceScope {
        id: scope
        appState: switcher.appState
        filter: switcher.filter
        settings: switcher.settings
        artistsPass: switcher.artistsPass
    }

    visible: scope.ready
    implicitHeight: scope.ready ? (collapsed ? 40 : 56) : 0
    height: implicitHeight
    width: parent ? parent.width : 0

    property bool menuKeyboard: false
    function open(keyboard) {
        if (menuOpen || !visible || !scope.ready) return
        hideCard()
        menuKeyboard = keyboard === true
        menuOpen = true
    }
    function menuEnded(byEscape) {
        // Let go of the menu once its own call has returned.
        Qt.callLater(() => { switcher.menuOpen = false })
        if (byEscape && switcher.visible) focusNode.forceActiveFocus(Qt.TabFocusReason)
    }
    function hideCard() {
        hoverTimer.stop()
        cardShown = false
    }
    Loader {
        id: menuLoader
        parent: switcher.Overlay.overlay
        anchors.fill: parent
        z: 9000
        active: switcher.menuOpen && parent !== null
        sourceComponent: SourceMenu {
            anchorItem: box
            appState: switcher.appState
            filter: switcher.filter
            settings: switcher.settings
            artistsPass: switcher.artistsPass
            keyboard: switcher.menuKeyboard
            canManage: switcher.canManage
            whenEnded: byEscape => switcher.menuEnded(byEscape)
            onManageRequested: switcher.manageSources()
        }
    }

    Timer {
        id: hoverTimer
        interval: 500
        onTriggered: {
            if (switcher.visible && !switcher.menuOpen && !switcher.cardShown && scope.tipRows.length > 0)
                switcher.cardShown = true
        }
    }

    Rectangle {
        id: box
        objectName: "switcherBox"
        anchors.fill: parent
        radius: 10
        color: hover.hovered ? Fx.raised : Fx.panel
        border.width: 1
        border.color: hover.hovered ? Fx.raisedHigh : Fx.line
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }

        Rectangle {
            objectName: "switcherRing"
            anchors.fill: parent
            visible: switcher.ring
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Fx.accent
        }

        // On the rail: one mark.
        Item {
            visible: switcher.collapsed
            anchors.centerIn: parent
            width: railMark.width
            height: railMark.height
            Item {
                id: railMark
                width: scope.hasOffline ? 14 : scope.busy ? 12 : railDots.width
                height: scope.hasOffline ? 14 : scope.busy ? 12 : railDots.height
                FxIcon { visible: scope.hasOffline; icon: "warning"; size: 14; color: SourceTokens.orange }
                SourceSpinner { visible: !scope.hasOffline && scope.busy; size: 12; stroke: 2; color: Fx.sub }
                SourceDots {
                    id: railDots
                    visible: !scope.hasOffline && !scope.busy
                    colors: scope.dots
                    fill: box.color
                }
            }
        }

        // Wide: the dots, the two lines and the chevron.
        Item {
            visible: !switcher.collapsed
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 10

            SourceDots {
                id: dots
                anchors.verticalCenter: parent.verticalCenter
                colors: scope.dots
                fill: box.color
            }
            Column {
                x: dots.width + 12
                width: parent.width - x - 12 - chevron.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                FxText {
                    objectName: "switcherLine1"
                    width: parent.width
                    style: SourceTokens.triggerLine1
                    text: scope.line1
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    width: parent.width
                    height: line2.height
                    Item {
                        id: lead
                        width: scope.hasOffline ? 11 : scope.busy ? 10 : 0
                        height: width
                        anchors.verticalCenter: parent.verticalCenter
                        FxIcon { visible: scope.hasOffline; icon: "warning"; size: 11; color: SourceTokens.orange }
                        SourceSpinner { visible: !scope.hasOffline && scope.busy; size: 10; stroke: 1.5; color: Fx.sub }
                    }
                    SourceLine2 {
                        id: line2
                        objectName: "switcherLine2"
                        x: lead.width > 0 ? lead.width + 6 : 0
                        width: parent.width - x
                        scope: scope
                    }
                }
            }
            FxIcon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "chevronDown"
                size: 14
                color: Fx.sub
                rotation: switcher.menuOpen ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 120 } }
            }
        }
    }

    T.Control {
        id: focusNode
        objectName: "switcherFocus"
        anchors.fill: parent
        focusPolicy: Qt.TabFocus
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: scope.line1 + ". " + scope.line2
        Accessible.onPressAction: if (!switcher.menuOpen) switcher.open(false)
        Keys.onPressed: event => {
            const opens = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                          || event.key === Qt.Key_Space || event.key === Qt.Key_Down
            event.accepted = opens
            if (opens && !event.isAutoRepeat) switcher.open(true)
        }
        Keys.onReleased: event => {
            event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                             || event.key === Qt.Key_Space || event.key === Qt.Key_Down
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: {
            if (hovered) {
                if (!switcher.menuOpen) hoverTimer.restart()
            } else {
                switcher.hideCard()
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onPressed: switcher.hideCard()
        onClicked: switcher.open(false)
    }

    Loader {
        id: cardLoader
        parent: switcher.Overlay.overlay
        active: switcher.cardShown && parent !== null
        z: 8000
        sourceComponent: SourceHoverCard {
            scope: switcher.scope
            collapsed: switcher.collapsed
            enabled: false
            Accessible.ignored: true
            readonly property rect place: scope.cardPlace(
                switcher.mapToItem(cardLoader.parent, 0, 0, switcher.width, switcher.height),
                Qt.size(implicitWidth, implicitHeight),
                Qt.size(cardLoader.parent.width, cardLoader.parent.height), switcher.collapsed)
            x: place.x
            y: place.y
            width: place.width
            height: place.height
        }
    }
}
