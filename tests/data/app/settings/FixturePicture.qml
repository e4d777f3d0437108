import QtQuick

Rectangle {
    objectName: "fixturePicture"
    property bool selected: false
    implicitWidth: 120
    implicitHeight: 60
    radius: 6
    color: selected ? "#3B2F7A" : "#24242C"
}
