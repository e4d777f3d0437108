import QtQuick
import Kestrand

// The owner's tick under the make-code form: a check box beside "I have the right to share this
// music" and the server's statement under it, as plain text. The whole row flips the tick;
// without `onToggle` (while busy) it does nothing.
KitPressable {
    id: tick

    property string text: ""
    property bool agreed: false
    property var onToggle: null

    objectName: "ksRightsTick"
    implicitHeight: lines.height + 8
    label: "I have the right to share this music"
    toggled: agreed
    onTap: onToggle

    FxCheckBox {
        objectName: "ksRightsBox"
        y: 5
        checked: tick.agreed
        action: tick.onToggle
    }
    Column {
        id: lines
        x: 28
        y: 4
        width: tick.width - 28
        spacing: 4
        FxText {
            width: parent.width
            style: Kit.style({ size: 13.5, weight: 550 })
            text: "I have the right to share this music"
            wrapMode: Text.Wrap
        }
        // A long statement scrolls in its own short box, so that the buttons stay in view.
        Flickable {
            id: statement
            width: parent.width
            height: Math.min(contentHeight, 120)
            contentWidth: width
            contentHeight: statementText.height
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            FxText {
                id: statementText
                objectName: "ksRightsText"
                width: statement.width
                style: Kit.style({ size: 12.5, color: Kit.desc, height: 1.45 })
                wrapMode: Text.Wrap
                text: tick.text
            }
        }
    }
}
