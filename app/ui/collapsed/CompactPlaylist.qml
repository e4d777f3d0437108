import QtQuick
import Kestrand

// The compact playlist page of the collapsed player's library browser.
CompactList {
    kind: "playlist"
}
