import QtQuick
import Kestrand

// The bar across the top of the tag sheet: the menu bar, what the sheet edits, where the caret
// is, undo and redo, and in the dialog the buttons that move the sheet into its own window and
// close it.
Item {
    id: row
    objectName: "tagSheetMenuRow"

    property TagSheetViewModel sheet: null
    height: 44

    SheetMenuBar {
        id: menuBar
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        sheet: row.sheet
        onOpenChanged: (open) => { if (row.sheet) row.sheet.setMenuOpen(open) }
    }

    FxText {
        objectName: "tagSheetSubtitle"
        anchors.left: menuBar.right
        anchors.leftMargin: 16
        anchors.right: caret.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        style: Fx.derive(Fx.row, 12, Fx.sub)
        text: row.sheet ? row.sheet.subtitle : ""
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Row {
        id: caret
        objectName: "tagSheetCaret"
        anchors.right: actions.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        FxText {
            style: Fx.derive(Fx.row, 12, Fx.dim, 600)
            text: row.sheet ? row.sheet.caretName : ""
        }
        FxText {
            style: Fx.derive(Fx.row, 12, Fx.sub)
            text: row.sheet ? " \u00b7 " + row.sheet.scopeLabel : ""
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        FxIconButton {
            objectName: "tagSheetUndo"
            icon: "undo"
            tooltip: "Undo"
            action: row.sheet && row.sheet.canUndo ? () => row.sheet.undo() : null
        }
        FxIconButton {
            objectName: "tagSheetRedo"
            icon: "redo"
            tooltip: "Redo"
            action: row.sheet && row.sheet.canRedo ? () => row.sheet.redo() : null
        }
        Rectangle {
            visible: row.sheet && !row.sheet.windowed
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 20
            color: "transparent"
            Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: Fx.line }
        }
        FxIconButton {
            objectName: "tagSheetPopOut"
            visible: row.sheet && !row.sheet.windowed && row.sheet.windowsAvailable
            icon: "expand"
            tooltip: "Open in its own window"
            action: row.sheet && !row.sheet.saving ? () => row.sheet.handOver() : null
        }
        FxIconButton {
            objectName: "tagSheetClose"
            visible: row.sheet && !row.sheet.windowed
            icon: "x"
            tooltip: "Close"
            action: row.sheet && !row.sheet.saving ? () => row.sheet.requestClose() : null
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.line }
}
