import QtQuick
import Kestrand

// The compact artist page of the collapsed player's library browser.
CompactList {
    kind: "artist"
}
