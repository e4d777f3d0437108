import QtQuick
import Kestrand

// The sort chip of the albums grid (an AlbumSortChip of the page): "Sort" and the column, a rule
// and the direction button, which turns the direction over; a tap elsewhere opens the sort menu.
FxChip {
    id: sorting

    property AlbumSortChipModel chip: null

    objectName: "albumSort"
    selected: true
    label: chip ? chip.text : ""
    leading: sortName
    trailing: direction
    action: chip ? () => FxMenuHost.showBelow(sorting, sorting.chip.menu(), { minWidth: 200 }) : null

    Component {
        id: sortName
        FxText {
            style: Fx.derive(Fx.cardSub, 12.5, Fx.dim)
            text: "Sort"
        }
    }
    Component {
        id: direction
        Row {
            Item { width: 3; height: 1 }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 14
                color: Fx.line
            }
            Item { width: 5; height: 1 }
            FxIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                size: 14
                icon: sorting.chip && sorting.chip.ascending ? "sortAscending" : "sortDescending"
                color: Fx.sub
            }
        }
    }
    // Over the chip's own tap area: the direction button, the Tab stop after the chip.
    FxChipPart {
        objectName: "albumSortDirection"
        width: 30
        tip: sorting.chip ? sorting.chip.directionTip : ""
        run: sorting.chip ? () => sorting.chip.flip() : null
    }
}
