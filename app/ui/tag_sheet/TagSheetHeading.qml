import QtQuick
import Kestrand

// The row above the grid: what the sheet edits, and the button that reverts everything.
Item {
    id: heading
    property TagSheetViewModel sheet: null
    height: 52

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: actions.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        FxText {
            objectName: "tagSheetTitle"
            width: parent.width
            style: Fx.derive(Fx.row, 14, Fx.text, 600)
            text: heading.sheet ? heading.sheet.title : ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "tagSheetSubtitle"
            width: parent.width
            style: Fx.derive(Fx.row, 12, Fx.dim)
            text: heading.sheet ? heading.sheet.subtitle : ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        FxPill {
            objectName: "tagSheetRevertAll"
            height: 28
            compact: true
            label: "Revert all changes"
            action: heading.sheet && !heading.sheet.saving && heading.sheet.changeCount > 0
                    ? () => heading.sheet.revertEverything() : null
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.line }
}
