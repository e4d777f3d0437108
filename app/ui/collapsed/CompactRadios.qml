import QtQuick
import Kestrand

// The compact radios page of the collapsed player's library browser.
CompactList {
    kind: "radios"
}
