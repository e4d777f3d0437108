import QtQuick
import Kestrand

// The compact album page of the collapsed player's library browser.
CompactList {
    kind: "album"
}
