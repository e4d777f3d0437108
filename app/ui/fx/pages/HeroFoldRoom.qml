import QtQuick
import Kestrand

// The last item of a detail page's scroll content: just enough room for the hero to fold to its
// bar on a page a little longer than the view, none on a page that fits. Place it where the
// page's content ends (its y is the content above it, the hero's space included).
Item {
    id: room
    property CollapsingHero hero: null
    property Flickable flickable: null
    readonly property real fold: hero ? Math.max(0, hero.extent - hero.barHeight) : 0
    width: 1
    height: flickable ? FxHero.foldRoom(fold, y, flickable.height) : 0
}
