import QtQuick
import Kestrand

// The heading above the first track of a classical work, named by the work.
HeadingRow {
    objectName: "workHeading"
}
