import QtQuick
import Kestrand

// The compact albums page of the collapsed player's library browser.
CompactList {
    kind: "albums"
}
