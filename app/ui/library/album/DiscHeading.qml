import QtQuick
import Kestrand

// The heading above the first track of a disc ("Disc 2", "Disc 1 · Live").
HeadingRow {
    objectName: "discHeading"
}
