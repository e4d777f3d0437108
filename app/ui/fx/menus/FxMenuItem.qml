import QtQuick
import Kestrand

// One line of a menu: a divider, a section heading or a choosable item with its icon (or leading
// component), label, key caps, trailing component and flyout chevron. A line without a flyout
// or an action is drawn faded and ignores the pointer.
Item {
    id: line

    property var entry: ({})
    property bool flyoutOpen: false
    signal chosen()
    signal pointerEntered()
    signal pointerLeft()

    readonly property bool isDivider: entry.divider === true
    readonly property bool isHeader: !isDivider && entry.header === true
    readonly property bool hasSubmenu: !isDivider && !isHeader && entry.submenu !== undefined && entry.submenu !== null
    readonly property bool enabledLine: !isDivider && !isHeader && (hasSubmenu || typeof entry.onTap === "function")
    readonly property color ink: entry.destructive ? Fx.danger : entry.checked ? Fx.accentSoft
                                 : entry.muted ? Fx.dim : Fx.text
    readonly property string label: entry.label !== undefined ? String(entry.label) : ""
    readonly property string shortcut: entry.shortcut !== undefined ? String(entry.shortcut) : ""
    readonly property bool hasLed: entry.led !== undefined && entry.led !== null
    readonly property bool hasRadio: entry.radio === true || entry.radio === false
    readonly property bool hasLeading: (entry.leading !== undefined && entry.leading !== null) || hasLed || hasRadio
    readonly property bool hasIcon: !hasLeading && entry.icon !== undefined && entry.icon !== ""
    readonly property bool lit: enabledLine && (hover.hovered || flyoutOpen)

    // The width the line needs, for the menu box to take its widest line.
    readonly property real needed: isDivider ? 0
                                   : isHeader ? 20 + (hasLeading || hasIcon ? lead.width + 10 : 0) + headerText.implicitWidth
                                   : 20 + (hasLeading || hasIcon ? lead.width + 10 : 0) + itemText.implicitWidth
                                     + (shortcut !== "" ? 16 + keys.implicitWidth : 0)
                                     + (trailing.item ? 10 + trailing.item.implicitWidth : 0)
                                     + (hasSubmenu ? 20 : 0)

    implicitHeight: isDivider ? 11 : isHeader ? 28 : 32
    opacity: isDivider || isHeader || enabledLine ? 1 : 0.45
    Accessible.role: isDivider ? Accessible.Separator : isHeader ? Accessible.Heading : Accessible.MenuItem
    Accessible.name: label

    Rectangle {
        visible: line.isDivider
        x: 4
        width: parent.width - 8
        y: 5
        height: 1
        color: Fx.line
    }

    Rectangle {
        objectName: "menuLineFill"
        visible: !line.isDivider && !line.isHeader
        anchors.fill: parent
        radius: 7
        color: line.lit ? Fx.raisedHigh : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }

    Item {
        id: lead
        visible: line.hasLeading || line.hasIcon
        x: 10
        width: Math.max(16, leading.item ? leading.item.implicitWidth : 16)
        height: parent.height
        y: line.isHeader ? 2 : 0
        Loader {
            id: leading
            anchors.centerIn: parent
            active: line.hasLeading
            sourceComponent: line.hasLed ? ledLeading : line.hasRadio ? radioLeading
                             : line.hasLeading ? line.entry.leading : null
        }
        Component {
            id: radioLeading
            FxMenuRadio {
                objectName: "menuLineRadio"
                on: line.entry.radio === true
            }
        }
        Component {
            id: ledLeading
            LibraryLed {
                objectName: "menuLineLed"
                ledColor: line.entry.led.colour
                on: line.entry.led.lit === true
                size: line.entry.led.size
            }
        }
        FxIcon {
            visible: line.hasIcon
            anchors.centerIn: parent
            width: line.isHeader ? 14 : 16
            height: width
            size: width
            icon: line.hasIcon ? line.entry.icon : ""
            color: line.isHeader ? Fx.dim : line.ink
            strokeWidth: 1.75
        }
    }

    FxText {
        id: headerText
        visible: line.isHeader
        x: lead.visible ? lead.x + lead.width + 10 : 10
        y: 4
        width: parent.width - x - 10
        height: parent.height - 4
        style: Fx.derive(Fx.row, 11.5, Fx.dim, 600)
        text: line.label
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Row {
        id: itemRow
        visible: !line.isDivider && !line.isHeader
        x: lead.visible ? lead.x + lead.width + 10 : 10
        height: parent.height
        width: parent.width - x - 10
        spacing: 0
        FxText {
            id: itemText
            objectName: "menuLineLabel"
            width: Math.max(0, itemRow.width - (keys.visible ? 16 + keys.implicitWidth : 0)
                            - (trailing.item ? 10 + trailing.item.implicitWidth : 0)
                            - (chevron.visible ? 20 : 0))
            height: parent.height
            style: Fx.derive(Fx.row, 13, line.ink)
            text: line.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: keys.visible ? 16 : 0; height: 1 }
        FxKbd {
            id: keys
            objectName: "menuLineKeys"
            visible: line.shortcut !== ""
            keys: line.shortcut
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: trailing.item ? 10 : 0; height: 1 }
        Loader {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool given: line.entry.trailing !== undefined && line.entry.trailing !== null
            readonly property bool view: typeof line.entry.trailingSource === "string" && line.entry.trailingSource !== ""
            readonly property bool figure: line.entry.trailingText !== undefined
            readonly property bool stars: line.entry.trailingStars !== undefined
            readonly property bool busy: line.entry.trailingBusy === true
            active: (given || view || figure || stars || busy) && !line.isDivider
            sourceComponent: !active || view ? null : given ? line.entry.trailing : figure ? trailingFigure
                             : busy ? trailingBusy : trailingStars
            Component.onCompleted: if (view) setSource(line.entry.trailingSource, line.entry.trailingProperties || {})
        }
        // A dim figure or read-only stars that an entry made in C++ asks for at its right end.
        Component {
            id: trailingFigure
            FxText {
                objectName: "menuLineFigure"
                style: Fx.derive(Fx.row, 12, Fx.dim)
                text: line.entry.trailingText
            }
        }
        Component {
            id: trailingBusy
            FxSpinner { objectName: "menuLineBusy"; size: 10 }
        }
        Component {
            id: trailingStars
            StarRating { objectName: "menuLineStars"; value: line.entry.trailingStars; size: 11; showEmpty: true }
        }
        Item { width: chevron.visible ? 6 : 0; height: 1 }
        FxIcon {
            id: chevron
            visible: line.hasSubmenu
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 14
            icon: "chevronRight"
            color: Fx.dim
            strokeWidth: 1.75
        }
    }

    HoverHandler {
        id: hover
        enabled: !line.isDivider && !line.isHeader
        cursorShape: line.enabledLine ? Qt.PointingHandCursor : Qt.ArrowCursor
        onHoveredChanged: hovered ? line.pointerEntered() : line.pointerLeft()
    }

    TapHandler {
        enabled: line.enabledLine
        gesturePolicy: TapHandler.WithinBounds
        onTapped: line.chosen()
    }
}
