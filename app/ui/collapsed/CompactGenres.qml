import QtQuick
import Kestrand

// The compact genres page of the collapsed player's library browser.
CompactList {
    kind: "genres"
}
