import QtQuick
import Kestrand

// The card at the bottom right of the window while an update is available, downloading or
// ready: what it is, and the button that moves it on, until the user dismisses it.
Item {
    id: toast

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var model: toastModel

    objectName: "updateToastCard"
    visible: toastModel.shown
    width: visible ? 300 : 0
    height: visible ? card.height : 0

    UpdateToastModel {
        id: toastModel
        stores: toast.storeTree
    }

    Rectangle {
        id: card
        width: 300
        height: column.implicitHeight + 28
        radius: 12
        color: Fx.raisedHigh
        border.width: 1
        border.color: Fx.line

        Item {
            id: iconBox
            x: 14
            y: 14
            width: 20
            height: 20
            FxIcon {
                visible: toastModel.icon !== ""
                anchors.centerIn: parent
                width: 18
                height: 18
                size: 18
                icon: toastModel.icon !== "" ? toastModel.icon : "cloud"
                color: Fx.accent
            }
            FxSpinner {
                visible: toastModel.downloading
                anchors.centerIn: parent
                size: 14
            }
        }

        Column {
            id: column
            x: 44
            y: 14
            width: card.width - 44 - 44
            spacing: 4

            Column {
                width: parent.width
                spacing: 4
                Accessible.role: Accessible.AlertMessage
                Accessible.name: toastModel.title + ". " + toastModel.line
                FxText {
                    objectName: "updateToastTitle"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.text, 600)
                    wrapMode: Text.Wrap
                    text: toastModel.title
                }
                FxText {
                    objectName: "updateToastLine"
                    width: parent.width
                    style: Fx.derive(Fx.body, 12.5, Fx.sub, 400)
                    wrapMode: Text.Wrap
                    text: toastModel.line
                }
            }
            Item { width: 1; height: 6 }
            Row {
                visible: toastModel.downloading
                width: parent.width
                spacing: 8
                Rectangle {
                    objectName: "updateToastBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - percentText.width - 8
                    height: 4
                    radius: 2
                    color: Fx.line
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(100, toastModel.percent)) / 100
                        height: parent.height
                        radius: 2
                        color: Fx.sub
                    }
                }
                FxText {
                    id: percentText
                    objectName: "updateToastPercent"
                    style: Fx.derive(Fx.monoStyle, 11, Fx.sub, 500)
                    text: toastModel.percent + "%"
                }
            }
            FxPill {
                objectName: "updateToastButton"
                visible: toastModel.button !== ""
                height: 30
                primary: true
                label: toastModel.button
                action: () => toastModel.press()
            }
        }

        FxIconButton {
            objectName: "updateToastDismiss"
            x: card.width - width - 8
            y: 8
            boxSize: 28
            iconSize: 14
            icon: "x"
            tooltip: "Dismiss"
            action: () => toastModel.dismiss()
        }
    }
}
