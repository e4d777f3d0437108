import QtQuick
import Kestrand

// The chip of one facet (a FacetChip of the page): with a pick, the selected look with the facet's
// name before the first pick, "+N" and a clear cross; without one, the facet's name with a down
// chevron in a dashed outline, dimmed and inert with its tip when there is nothing to pick. A tap
// opens the menu below it, which follows the pick while it is open; the cross, the Tab stop after
// the chip, clears the pick.
FxChip {
    id: facet

    property FacetChipModel chip: null
    readonly property bool picked: chip !== null && chip.picked
    readonly property bool inert: chip === null || chip.inert

    objectName: "facetChip" + (chip ? chip.label : "")
    selected: picked
    dashed: !picked
    label: picked ? chip.text : (chip ? chip.label : "")
    count: picked ? chip.count : ""
    // Within the chip's 180 px beside the facet's name, the count and the cross.
    labelWidthLimit: picked ? 72 : 0
    opacity: !picked && inert ? 0.45 : 1
    width: Math.min(implicitWidth, 180)
    leading: picked ? leadingName : null
    trailing: picked ? clearGlyph : chevron
    action: chip !== null && !inert ? () => facet.openMenu() : null

    function openMenu() {
        FxMenuHost.showBelow(facet, facet.chip.menu(), { minWidth: 180, listenable: facet.chip,
                                                         rebuild: () => facet.chip.menu() })
    }

    FxTip {
        message: facet.chip && facet.inert && !facet.picked ? facet.chip.tip : ""
        side: "bottom"
    }

    Component {
        id: leadingName
        FxText {
            style: Fx.derive(Fx.cardSub, 12.5, Fx.dim)
            text: facet.chip ? facet.chip.label : ""
        }
    }
    Component {
        id: chevron
        FxIcon {
            width: 13
            height: 13
            size: 13
            icon: "chevronDown"
            color: Fx.dim
        }
    }
    Component {
        id: clearGlyph
        FxIcon {
            width: 13
            height: 13
            size: 13
            icon: "x"
            color: Fx.sub
        }
    }
    // Over the chip's own tap area: the cross clears instead of opening the menu.
    FxChipPart {
        objectName: "facetClear"
        visible: facet.picked
        width: 28
        tip: "Clear"
        run: facet.picked ? () => { if (facet.chip) facet.chip.clear() } : null
    }
}
