import QtQuick
import Kestrand

// A small pair of "Minimize" and "Close" buttons for window content without a header.
Row {
    id: pair
    spacing: 2
    WindowCaption {
        id: caption
        item: pair
    }
    Repeater {
        model: [{ name: "Minimize", icon: "minus" }, { name: "Close", icon: "x" }]
        delegate: Item {
            id: small
            required property var modelData
            objectName: modelData.name === "Close" ? "smallCloseButton" : "smallMinimizeButton"
            width: 26
            height: 26
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
            FxIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                size: 14
                strokeWidth: 1.25
                icon: small.modelData.icon
                color: hover.hovered ? Fx.text : Fx.sub
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: small.modelData.name === "Close" ? caption.close() : caption.minimise()
            }
            FxTip {
                message: small.modelData.name
                side: "right"
            }
        }
    }
}
