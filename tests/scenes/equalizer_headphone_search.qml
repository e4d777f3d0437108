import QtQuick
import Kestrand

// The headphone list of the correction menu over the shipped database: as it opens, and with a
// query typed in.
Rectangle {
    width: 700
    height: 360
    color: Eq.panel

    EqHeadphoneSearch {
        x: 30; y: 30
        width: 300; height: 300
    }
    EqHeadphoneSearch {
        x: 370; y: 30
        width: 300; height: 300
        text: "ta"
    }
}
