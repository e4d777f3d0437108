import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The artwork of a saved radio (its card map): one picture (the first cover, else the seed's
// thumbnail) while it has fewer than three covers; otherwise its first three covers, each in one
// diagonal third of the square with the two seams between them, in rounded corners.
Item {
    id: art

    property var radio: ({})
    property var pages: null
    property real radius: 6
    property bool shadow: false
    property int decodeSize: 400

    readonly property var covers: radio && radio.covers ? radio.covers : []
    readonly property bool thirds: covers.length >= 3
    function picture(thumb) { return pages && thumb ? pages.picture(thumb, art.decodeSize) : "" }

    FxArt {
        objectName: "radioArtSingle"
        visible: !art.thirds
        anchors.fill: parent
        address: art.thirds ? "" : art.picture(art.covers.length > 0 ? art.covers[0] : (art.radio ? art.radio.thumb : ""))
        radius: art.radius
        glyph: "radio"
        fade: true
        shadow: art.shadow
        decodeWidth: art.decodeSize
    }

    Rectangle {
        id: shadowShape
        visible: false
        anchors.fill: parent
        radius: art.radius
        color: "black"
    }
    Loader {
        active: art.thirds && art.shadow && GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        sourceComponent: DropShadow {
            source: shadowShape
            verticalOffset: 6
            radius: 18
            samples: 37
            color: "#47000000"
        }
    }

    Item {
        objectName: "radioArtThirds"
        visible: art.thirds
        anchors.fill: parent
        Repeater {
            model: art.thirds ? 3 : 0
            RadioThird {
                objectName: "radioThird"
                anchors.fill: parent
                band: index
                address: art.picture(art.covers[index])
                decodeWidth: art.decodeSize
                radius: art.radius
                fill: Fx.raisedHigh
                glyphColor: Fx.dim
                pictureOpacity: showing ? 1 : 0
                Behavior on pictureOpacity { NumberAnimation { duration: 1000; easing.type: Easing.OutCubic } }
            }
        }
        RadioSeams {
            objectName: "radioSeams"
            anchors.fill: parent
        }
    }
}
