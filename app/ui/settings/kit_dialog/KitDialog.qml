import QtQuick
import Kestrand

// The frame of the kit's dialogs, shown through FxDialogHost: at the top centre of the window,
// 8 % of its height from the top (24 … 72), 40 from the sides and 24 from the bottom; a title
// and subtitle, a body that scrolls when the dialog would not fit, and a footer with an optional
// note, a leading view and the actions at the right. Closing and results are the caller's.
Item {
    id: dialog

    property string title: ""
    property string subtitle: ""
    default property alias body: bodyBox.data
    property list<Item> actions
    property Component note: null
    property Component leading: null
    property real bodyTop: 24
    property real footBottom: 20
    property real dialogWidth: 440

    readonly property real windowWidth: Window.window ? Window.window.width : 1280
    readonly property real windowHeight: Window.window ? Window.window.height : 800
    readonly property real frameTop: Kit.dialogTop(windowHeight)
    readonly property real available: windowHeight - frameTop - 24
    readonly property real frameWidth: Math.min(dialogWidth, windowWidth - 80)
    readonly property alias frame: frame
    readonly property alias bodyScroller: scroller

    implicitWidth: windowWidth
    implicitHeight: windowHeight

    FxDialog {
        id: frame
        objectName: "kitDialogFrame"
        padding: 0
        x: (dialog.width - width) / 2
        y: dialog.frameTop
        width: dialog.frameWidth
        height: Math.min(dialog.available, header.y + header.height + dialog.bodyTop + bodyBox.height + 28 + footer.height)

        Column {
            id: header
            x: 28
            y: 28
            width: frame.width - 56
            spacing: 6
            FxText {
                objectName: "kitDialogTitle"
                width: parent.width
                style: Fx.heading
                lineHeight: 26
                text: dialog.title
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            FxText {
                objectName: "kitDialogSubtitle"
                visible: dialog.subtitle !== ""
                width: parent.width
                style: Fx.derive(Fx.row, 14, "#A9A6B1")
                lineHeight: 21
                text: dialog.subtitle
                wrapMode: Text.Wrap
            }
        }

        Flickable {
            id: scroller
            objectName: "kitDialogBody"
            x: 28
            y: header.y + header.height + dialog.bodyTop
            width: frame.width - 56
            height: Math.max(0, frame.height - y - 28 - footer.height)
            contentWidth: width
            contentHeight: bodyBox.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Item {
                id: bodyBox
                width: scroller.width
                height: childrenRect.height
            }
        }
        SmoothWheel { flickable: scroller }

        Rectangle {
            id: footer
            objectName: "kitDialogFooter"
            y: frame.height - height
            width: frame.width
            height: footColumn.height + 20 + dialog.footBottom
            color: "#131216"
            radius: 16
            Rectangle { width: parent.width; height: parent.radius; color: parent.color } // square top corners
            Rectangle { width: parent.width; height: 1; color: "#24222A" }
            Column {
                id: footColumn
                x: 28
                y: 20
                width: parent.width - 56
                spacing: 20
                Loader {
                    width: parent.width
                    active: dialog.note !== null
                    visible: active
                    sourceComponent: dialog.note
                }
                Item {
                    width: parent.width
                    height: Math.max(actionRow.height, leadingBox.height)
                    Loader {
                        id: leadingBox
                        width: parent.width - actionRow.width - 10
                        anchors.verticalCenter: parent.verticalCenter
                        active: dialog.leading !== null
                        sourceComponent: dialog.leading
                    }
                    Row {
                        id: actionRow
                        objectName: "kitDialogActions"
                        anchors.right: parent.right
                        spacing: 10
                        children: dialog.actions
                    }
                }
            }
        }
    }
}
