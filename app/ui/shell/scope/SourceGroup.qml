import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// One group of the source menu: its header line, the issue block of an offline server and the
// library rows.
Column {
    id: groupView
    required property var group
    required property var menu
    property bool first: false
    readonly property var scope: menu.scope
    readonly property bool isLong: scope.isLong

    Rectangle {
        visible: !groupView.first
        width: parent.width
        height: visible ? 9 : 0
        color: "transparent"
        Rectangle { y: 4; x: 4; width: parent.width - 8; height: 1; color: Fx.divider }
    }

    SourceLine {
        id: header
        objectName: "header:" + groupView.group.tag
        menu: groupView.menu
        stopKey: "h:" + groupView.group.tag
        accessibleName: groupView.group.accessibleName
        expandable: groupView.isLong
        expanded: groupView.group.expanded
        clickAction: groupView.group.foldable ? (alt => groupView.scope.toggleOpen(groupView.group.tag)) : null
        pressAction: groupView.group.foldable ? (() => groupView.scope.toggleOpen(groupView.group.tag)) : null
        rightAction: groupView.group.foldable ? (() => groupView.scope.setOpen(groupView.group.tag, true)) : null
        leftAction: groupView.group.foldable ? (() => groupView.scope.setOpen(groupView.group.tag, false)) : null
        onlyAction: groupView.group.total > 0 ? (() => groupView.scope.onlyGroup(groupView.group.tag)) : null
        onlyLabel: "Only " + groupView.group.name

        Row {
            x: 10
            width: parent.width - 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            FxIcon {
                objectName: "groupChevron"
                visible: groupView.isLong
                anchors.verticalCenter: parent.verticalCenter
                icon: "chevronRight"
                size: 12
                color: Fx.dim
                rotation: groupView.group.expanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 120 } }
            }
            KindTile {
                anchors.verticalCenter: parent.verticalCenter
                kind: groupView.group.kind
            }
            FxText {
                id: groupName
                objectName: "groupName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 24 - (groupView.isLong ? 20 : 0)
                                - (warning.visible ? 22 : 0) - (count.visible ? count.width + 8 : 0))
                style: SourceTokens.groupName
                text: groupView.group.name
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                id: warning
                visible: groupView.group.offline
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                FxIcon { anchors.centerIn: parent; icon: "warning"; size: 13; color: SourceTokens.amber }
                FxTip { message: "Offline"; side: "bottom" }
            }
        }
        FxText {
            id: count
            objectName: "groupCount"
            visible: groupView.isLong
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(24, implicitWidth)
            horizontalAlignment: Text.AlignRight
            style: SourceTokens.count(groupView.group.onCount > 0 ? Fx.sub : Fx.dim)
            text: groupView.group.count
        }
    }

    // The issue block of an offline server.
    Item {
        id: issue
        objectName: "issue:" + groupView.group.tag
        visible: groupView.group.showsIssue
        width: parent.width
        height: visible ? issueBox.height + 6 : 0
        readonly property real indent: groupView.isLong ? 28 : 8

        Rectangle {
            id: issueBox
            x: issue.indent
            y: 2
            width: parent.width - issue.indent - 6
            height: issueColumn.implicitHeight + 16
            radius: 8
            color: Qt.rgba(SourceTokens.amber.r, SourceTokens.amber.g, SourceTokens.amber.b, 0.08)
            border.width: 1
            border.color: Qt.rgba(SourceTokens.amber.r, SourceTokens.amber.g, SourceTokens.amber.b, 0.22)

            Column {
                id: issueColumn
                x: 10
                y: 8
                width: parent.width - 20 - action.width - 8
                spacing: 2
                FxText {
                    objectName: "issueTitle:" + groupView.group.tag
                    width: parent.width
                    style: SourceTokens.issueTitleStyle
                    text: groupView.group.issueTitle
                    elide: Text.ElideRight
                }
                FxText {
                    objectName: "issueReason:" + groupView.group.tag
                    width: parent.width
                    style: SourceTokens.issueReasonStyle
                    text: groupView.group.issue
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1
                }
                FxText {
                    id: pathLine
                    objectName: "issuePath:" + groupView.group.tag
                    visible: groupView.group.address !== ""
                    width: parent.width
                    style: SourceTokens.issuePathStyle
                    text: visible ? groupView.scope.fitPath(groupView.group.address, font, width) : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    FxTip { message: groupView.group.address; side: "bottom" }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onPressed: mouse => {
                            const at = pathLine.mapToItem(null, mouse.x, mouse.y)
                            const address = groupView.group.address
                            const scope = groupView.scope
                            FxMenuHost.show(pathLine, at, [{ label: "Copy path", icon: "copy",
                                                             onTap: () => scope.copyText(address) }],
                                            { overPopover: true })
                        }
                    }
                }
            }

            SourceLine {
                id: action
                objectName: "issueAction:" + groupView.group.tag
                menu: groupView.menu
                stopKey: "x:" + groupView.group.tag
                width: 24
                height: 24
                implicitHeight: 24
                inset: 0
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool signIn: groupView.group.needsSignIn
                readonly property bool retrying: groupView.group.retrying
                readonly property bool canSignIn: groupView.menu.canManage
                accessibleName: signIn ? "Sign in to " + groupView.group.name + " again in Manage sources"
                                       : "Retry " + groupView.group.name
                Accessible.description: signIn && !canSignIn ? groupView.scope.signInMissing : ""
                enabledLine: signIn ? canSignIn : !retrying
                opacity: signIn && !canSignIn ? 0.45 : 1
                clickAction: signIn ? (canSignIn ? (alt => groupView.menu.manage()) : null)
                         : retrying ? null : (alt => groupView.scope.retry(groupView.group.tag))
                pressAction: signIn ? (canSignIn ? (() => groupView.menu.manage()) : null)
                         : retrying ? null : (() => groupView.scope.retry(groupView.group.tag))
                FxIcon {
                    visible: action.signIn || !action.retrying
                    anchors.centerIn: parent
                    icon: action.signIn ? "slidersHorizontal" : "refresh"
                    size: 14
                    color: SourceTokens.amber
                }
                SourceSpinner {
                    objectName: "retrySpinner"
                    visible: !action.signIn && action.retrying
                    anchors.centerIn: parent
                    size: 14
                    stroke: 2
                    color: SourceTokens.amber
                }
                FxTip {
                    objectName: "issueActionTip"
                    message: action.signIn ? (action.canSignIn ? "Sign in again in Manage sources" : groupView.scope.signInMissing)
                                           : action.retrying ? "" : "Retry"
                    side: "bottom"
                }
            }
        }
    }

    Repeater {
        model: groupView.group.rows
        delegate: SourceLine {
            id: row
            required property var modelData
            objectName: "row:" + modelData.id
            menu: groupView.menu
            stopKey: "r:" + modelData.id
            accessibleName: modelData.name
            checkable: true
            checked: modelData.on
            clickAction: alt => alt ? groupView.scope.only(row.modelData.id) : groupView.scope.toggle(row.modelData.id)
            pressAction: () => groupView.scope.toggle(row.modelData.id)
            onlyAction: () => groupView.scope.only(row.modelData.id)
            onlyLabel: "Only " + modelData.name

            Item {
                id: dot
                objectName: "rowDot"
                x: groupView.isLong ? 32 : 12
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                opacity: row.modelData.on ? 1 : 0.35
                Behavior on opacity { NumberAnimation { duration: 120 } }
                Loader {
                    active: row.modelData.on && GraphicsInfo.api !== GraphicsInfo.Software
                    anchors.fill: parent
                    sourceComponent: Item {
                        RectangularGlow {
                            anchors.fill: parent
                            glowRadius: 7
                            spread: 0.25
                            cornerRadius: 4 + glowRadius
                            color: Qt.rgba(row.modelData.color.r, row.modelData.color.g, row.modelData.color.b, 0.25)
                        }
                        RectangularGlow {
                            anchors.fill: parent
                            glowRadius: 3
                            spread: 0.3
                            cornerRadius: 4 + glowRadius
                            color: Qt.rgba(row.modelData.color.r, row.modelData.color.g, row.modelData.color.b, 0.7)
                        }
                    }
                }
                Rectangle { anchors.fill: parent; radius: 4; color: row.modelData.color }
            }
            FxText {
                objectName: "rowName"
                x: dot.x + 18
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - (spinner.visible ? 24 : 8)
                style: SourceTokens.row(row.modelData.on ? Fx.text : groupView.group.offline ? Qt.darker(Fx.dim, 1.5) : Fx.dim)
                text: row.modelData.name
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SourceSpinner {
                id: spinner
                objectName: "scanSpinner"
                visible: row.modelData.scanning
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                size: 12
                stroke: 3
                color: Fx.dim
            }
        }
    }
}
