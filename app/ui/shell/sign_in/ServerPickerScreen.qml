import QtQuick
import Kestrand

// "Choose your servers": the header over a scrolling body with one row per Plex server of the
// signed-in account and the button that adds the chosen ones.
Item {
    id: screen
    objectName: "serverPickerScreen"
    readonly property alias model: picker
    readonly property var shownState: typeof stores !== "undefined" && stores ? stores.reach("AppState") : null

    ServerPickerModel {
        id: picker
        objectName: "serverPickerModel"
        appState: screen.shownState
    }

    Rectangle {
        anchors.fill: parent
        color: Fx.base
    }

    Loader {
        id: header
        objectName: "pickerHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        sourceComponent: typeof screens !== "undefined" && screens ? screens.of("AppHeader") : null
        onLoaded: if (item.hasOwnProperty("showMark")) item.showMark = true
    }

    Flickable {
        id: scroller
        objectName: "pickerScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, body.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            objectName: "pickerBody"
            width: Math.min(560, scroller.width - 64)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - implicitHeight) / 2)
            spacing: 0

            FxIconButton {
                objectName: "pickerBack"
                icon: "chevronLeft"
                tooltip: "Back"
                action: () => picker.back()
            }
            Item { width: 1; height: 18 }
            FxText {
                objectName: "pickerTitle"
                width: body.width
                style: Fx.derive(Fx.displayStyle, 44)
                wrapMode: Text.Wrap
                text: picker.title
            }
            Item { width: 1; height: picker.subText !== "" ? 10 : 0 }
            FxText {
                objectName: "pickerSubText"
                visible: picker.subText !== ""
                width: body.width
                style: Fx.derive(Fx.body, 14, Fx.sub)
                wrapMode: Text.Wrap
                text: picker.subText
            }
            Item { width: 1; height: 24 }
            FxText {
                objectName: "pickerError"
                visible: picker.error !== ""
                width: body.width
                style: Fx.derive(Fx.body, 13, Fx.warn)
                wrapMode: Text.Wrap
                text: picker.error
                bottomPadding: 14
            }
            FxSpinner {
                objectName: "pickerRefreshing"
                visible: picker.listEmpty && picker.refreshing
                size: 16
            }
            FxText {
                objectName: "pickerEmpty"
                visible: picker.listEmpty && !picker.refreshing
                width: body.width
                style: Fx.derive(Fx.body, 14, Fx.sub)
                wrapMode: Text.Wrap
                text: "No servers are shared with this account."
            }
            Column {
                objectName: "serverRows"
                width: body.width
                spacing: 8
                Repeater {
                    model: picker.rows
                    delegate: ServerBlock {
                        required property var modelData
                        width: body.width
                        row: modelData
                        onTapped: picker.toggle(modelData.id)
                    }
                }
            }
            Item { width: 1; height: 24 }
            Item {
                width: body.width
                height: 36
                FxPill {
                    objectName: "pickerButton"
                    anchors.right: parent.right
                    height: 36
                    primary: true
                    label: picker.buttonLabel
                    action: picker.buttonEnabled ? () => picker.press() : null
                }
            }
        }
    }
}
