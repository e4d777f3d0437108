import QtQuick
import Kestrand

// The compact genre page of the collapsed player's library browser.
CompactList {
    kind: "genre"
}
