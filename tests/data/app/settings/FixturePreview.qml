import QtQuick
import Kestrand

Row {
    objectName: "fixturePreview"
    spacing: 6
    KitBadge { text: "FLAC"; tone: "accent" }
    KitBadge { text: "24/96"; tone: "neutral" }
}
