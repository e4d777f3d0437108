import QtQuick
import QtQuick.Controls
import Kestrand

// What the library shows while every selected library is on a source it cannot reach: which
// sources it waits on, their addresses, and the ways out (retry or sign in, or show all sources).
Rectangle {
    id: panel
    objectName: "waitingPanel"
    required property var waitingOn
    property bool canSignIn: false
    color: Fx.panel

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.max(0, flick.width - 64)
            x: 32
            y: Math.max(32, (flick.height - implicitHeight) / 2)

            WaitingMark { anchors.horizontalCenter: parent.horizontalCenter }
            Item { width: 1; height: 28 }
            FxText {
                objectName: "waitingTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: Fx.title
                text: panel.waitingOn.title
            }
            Item { width: 1; height: 10; visible: addresses.visible }
            Mono {
                id: addresses
                objectName: "waitingAddresses"
                visible: panel.waitingOn.addresses !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                tint: Fx.dim
                text: panel.waitingOn.addresses
            }
            Item { width: 1; height: 28 }
            Flow {
                objectName: "waitingButtons"
                width: Math.min(parent.width, first.implicitWidth + spacing + showAll.implicitWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                FxPill {
                    id: first
                    objectName: panel.waitingOn.signedOut ? "signInButton" : "retryButton"
                    primary: true
                    label: panel.waitingOn.signedOut ? "Sign in" : "Retry"
                    icon: panel.waitingOn.signedOut ? "" : "refresh"
                    action: panel.waitingOn.signedOut ? (panel.canSignIn ? (() => panel.waitingOn.signIn()) : null)
                            : panel.waitingOn.retrying ? null : (() => panel.waitingOn.retry())
                    FxTip {
                        objectName: "signInTip"
                        message: panel.waitingOn.signedOut && !panel.canSignIn ? panel.waitingOn.signInMissing : ""
                        side: "bottom"
                    }
                }
                FxPill {
                    id: showAll
                    objectName: "showAllButton"
                    label: "Show all sources"
                    action: () => panel.waitingOn.showAll()
                }
            }
        }
    }
}
