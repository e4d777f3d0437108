import QtQuick
import Kestrand

// Behind the About page: the turning prism, and the maker's wordmark centred at the bottom.
Item {
    objectName: "aboutBackdrop"
    anchors.fill: parent

    PrismBackdrop {
        anchors.fill: parent
        reducedMotion: SystemMotion.reduced
        Accessible.ignored: true
    }
    SvgPicture {
        objectName: "aboutMakerMark"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        source: "qrc:/assets/brand/tarnwick-compact-red.svg"
        height: 20
        width: implicitWidth
        Accessible.role: Accessible.Graphic
        Accessible.name: "Tarnwick"
    }
}
