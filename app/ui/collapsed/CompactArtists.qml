import QtQuick
import Kestrand

// The compact artists page of the collapsed player's library browser.
CompactList {
    kind: "artists"
}
