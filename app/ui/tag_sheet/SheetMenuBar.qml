import QtQuick
import Kestrand

// The tag sheet's menu bar: its titles in one row, each opening its menu 4 pixels below itself
// by a click or from the keyboard. While one menu is open, moving the pointer onto another title
// opens that one instead. `openChanged` tells the sheet when the bar's menu opens and closes.
Row {
    id: bar
    objectName: "sheetMenuBar"

    property TagSheetViewModel sheet: null
    readonly property string openTitle: barState.openTitle
    signal openChanged(bool open)

    height: 32
    spacing: 2

    SheetMenuBarState {
        id: barState
        onOpenChanged: (open) => bar.openChanged(open)
    }

    function show(title, box) {
        if (!sheet || !box || box.width <= 0 || box.height <= 0) return
        const opening = barState.opening(title)
        const entries = () => bar.sheet ? bar.sheet.menu(title, bar) : []
        const point = box.mapToItem(null, 0, box.height + 4)
        const menu = FxMenuHost.show(box, point, entries(), {
            minWidth: 230,
            listenable: title === "View" ? sheet : null,
            rebuild: entries
        })
        if (!menu) {
            barState.closed(opening)
            return
        }
        menu.finished.connect(() => barState.closed(opening))
    }

    Repeater {
        model: bar.sheet ? bar.sheet.menuTitles : []
        delegate: FxFocusable {
            id: title
            required property string modelData
            objectName: "sheetMenuTitle_" + modelData
            readonly property bool open: bar.openTitle === modelData
            width: label.implicitWidth + 20
            height: 32
            accessibleName: modelData
            action: () => bar.show(modelData, title)

            onHoveredChanged: if (hovered && bar.openTitle !== "" && !open) bar.show(modelData, title)

            Rectangle {
                anchors.fill: parent
                radius: 7
                color: Fx.text
                opacity: title.open ? 0.12 : title.hovered ? 0.06 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
            FxText {
                id: label
                anchors.centerIn: parent
                style: Fx.derive(Fx.row, 13, title.open ? Fx.text : Fx.dim, 500)
                text: title.modelData
            }
            FxFocusRing { shown: title.focused; radius: 7 }
        }
    }
}
