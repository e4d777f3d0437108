import QtQuick
import QtQuick.Controls
import Kestrand

// A server's rights statement in a short scrolling box, and the "I agree" line under it. The owner
// keeps the agreement: `onChanged` receives the new value; without it (while the owner is busy)
// neither the box nor the words react.
Item {
    id: box

    property string text: ""
    property bool agreed: false
    property var onChanged: null

    implicitWidth: 420
    implicitHeight: column.height

    RightsStatementBoxModel {
        id: model
        text: box.text
        agreed: box.agreed
        changeable: typeof box.onChanged === "function"
        onAgreeAsked: value => box.onChanged(value)
    }

    Column {
        id: column
        width: box.width
        spacing: 8

        FxText {
            objectName: "rightsHeading"
            width: parent.width
            style: Kit.style({ size: 12, color: Kit.dim, weight: 550 })
            text: model.heading
        }

        Rectangle {
            objectName: "rightsFrame"
            width: parent.width
            height: Math.min(model.boxMaxHeight, statement.contentHeight + 24)
            radius: 8
            color: Kit.field
            border.width: 1
            border.color: Kit.fieldBorder

            Flickable {
                id: scroller
                objectName: "rightsScroller"
                x: 12
                y: 12
                width: parent.width - 24
                height: parent.height - 24
                contentWidth: width
                contentHeight: statement.contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                ScrollBar.vertical: ScrollBar { objectName: "rightsScrollBar"; width: 6; policy: ScrollBar.AsNeeded }

                TextEdit {
                    id: statement
                    objectName: "rightsText"
                    width: scroller.width - 8
                    text: model.text
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Kit.text
                    font: Kit.descStyle.font
                    selectionColor: Kit.paleAccent
                }
            }
            SmoothWheel { flickable: scroller }
        }

        KitPressable {
            id: agreeLine
            objectName: "rightsAgree"
            width: Math.min(parent.width, agreeRow.width + 8)
            height: 24
            radius: 6
            label: model.agreeLabel
            // One check box line for assistive technology.
            Accessible.role: Accessible.CheckBox
            Accessible.name: model.agreeLabel
            Accessible.checkable: true
            Accessible.checked: model.agreed
            onTap: model.changeable ? () => model.tap() : null

            Row {
                id: agreeRow
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                FxCheckBox {
                    objectName: "rightsCheck"
                    anchors.verticalCenter: parent.verticalCenter
                    checked: model.agreed
                    Accessible.ignored: true
                }
                FxText {
                    objectName: "rightsAgreeText"
                    anchors.verticalCenter: parent.verticalCenter
                    style: Kit.style({ size: 13 })
                    text: model.agreeText
                    Accessible.ignored: true
                }
            }
        }
    }
}
