import QtQuick
import Kestrand

// The compact home page of the collapsed player's library browser.
CompactList {
    kind: "home"
}
