import QtQuick
import Kestrand

// The compact tracks page of the collapsed player's library browser.
CompactList {
    kind: "tracks"
}
