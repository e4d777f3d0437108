import QtQuick
import Kestrand

// The 48 px caption bar of the main window: the brand, back and forward lined up with the
// sidebar's right edge, the square buttons for search, feedback, collapse and settings, and the
// window buttons. Dragging it moves the window; a double-click on its empty background maximizes
// or restores it. Each square button shows only when its action is given.
DragToMove {
    id: header
    objectName: "appHeader"

    property bool canGoBack: false
    property var onBack: null
    property bool canGoForward: false
    property var onForward: null
    property real leadWidth: -1 // none
    property var onSearch: null
    property var onFeedback: null
    property var onSettings: null
    property var onCollapse: null
    property bool showMark: true
    // The search tip's shortcut lines ([{ label, keys }]), from the keys the key map holds.
    property var searchLines: []
    // The key of the collapse command, when it has one.
    property string collapseKey: ""

    readonly property bool hasNavigation: typeof onBack === "function"
    readonly property bool wordmark: lead.wordmarkAt(width)

    implicitHeight: 48
    height: 48
    doubleClickMaximizes: true
    background: Fx.base

    HeaderLead { id: lead }
    function settleLead() { lead.update(leadBox.minimumWidth, header.width) }
    onWidthChanged: Qt.callLater(settleLead)
    onLeadWidthChanged: Qt.callLater(settleLead)
    Component.onCompleted: settleLead()

    Row {
        id: leftSide
        x: 20
        height: parent.height

        Item {
            id: leadBox
            objectName: "headerLead"
            readonly property real minimumWidth: header.hasNavigation && header.leadWidth >= 0 ? header.leadWidth - 20 : 0
            height: parent.height
            width: Math.max(brand.width + (header.hasNavigation ? 20 : 0), minimumWidth)
            visible: width > 0
            Behavior on width {
                enabled: !lead.jump
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }

            Row {
                id: brand
                objectName: "headerBrand"
                visible: header.showMark
                width: header.showMark ? implicitWidth : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                BrandPicture {
                    objectName: "brandMark"
                    anchors.verticalCenter: parent.verticalCenter
                    part: "mark"
                    height: 15
                    width: implicitWidth
                }
                BrandPicture {
                    objectName: "wordmark"
                    visible: header.wordmark
                    anchors.verticalCenter: parent.verticalCenter
                    part: "wordmark"
                    height: 9.5
                    width: implicitWidth
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Kestrand"
                }
            }
        }

        Row {
            visible: header.hasNavigation
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            FxIconButton {
                objectName: "backButton"
                icon: "chevronLeft"
                tooltip: "Back"
                boxSize: 28
                iconSize: 16
                action: header.canGoBack && header.hasNavigation ? header.onBack : null
            }
            FxIconButton {
                objectName: "forwardButton"
                icon: "chevronRight"
                tooltip: "Forward"
                boxSize: 28
                iconSize: 16
                action: header.canGoForward && typeof header.onForward === "function" ? header.onForward : null
            }
        }
    }

    Row {
        anchors.right: parent.right
        height: parent.height
        spacing: 10

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SquareButton {
                objectName: "searchButton"
                visible: typeof header.onSearch === "function"
                icon: "search"
                tip: "Search"
                lines: header.searchLines
                action: visible ? header.onSearch : null
            }
            SquareButton {
                objectName: "feedbackButton"
                visible: typeof header.onFeedback === "function"
                icon: "message"
                tip: "Send feedback"
                action: visible ? header.onFeedback : null
            }
            SquareButton {
                objectName: "collapseButton"
                visible: typeof header.onCollapse === "function"
                icon: "shrink"
                tip: "Collapse the window"
                lines: header.collapseKey !== "" ? [{ label: "Collapse", keys: header.collapseKey }] : []
                action: visible ? header.onCollapse : null
            }
            SquareButton {
                objectName: "settingsButton"
                visible: typeof header.onSettings === "function"
                icon: "gear"
                tip: "Settings"
                action: visible ? header.onSettings : null
            }
        }

        HeaderWindowButtons {
            maximizable: true
        }
    }
}
