import QtQuick
import Kestrand

// The compact favorites page of the collapsed player's library browser.
CompactList {
    kind: "favorites"
}
