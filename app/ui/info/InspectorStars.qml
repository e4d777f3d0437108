import QtQuick
import Kestrand

// A rating of an inspector row: five stars of 15, drawn also at none, aligned left. 30 high.
Item {
    id: stars

    property real value: 0 // 0 to 10, in half stars
    property var changeTo: null // function (value)
    property alias starsItem: rating

    height: 30

    StarRating {
        id: rating
        anchors.verticalCenter: parent.verticalCenter
        size: 15
        showEmpty: true
        alignLeft: true
        value: stars.value
        rate: (value) => { if (stars.changeTo) stars.changeTo(value) }
    }
}
