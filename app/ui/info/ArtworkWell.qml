import QtQuick
import Kestrand

// The drop-or-click well of one picture (a cover, an artist's photo or background): the picture
// when there is one, else a dashed box with its glyph, label and hint. A click picks a file, a
// dropped file is taken, and the remove button sits in a corner (or under the well); while busy
// it shows a spinner and takes neither clicks nor drops. Pictures held in memory are decoded at
// the size they show at.
Item {
    id: well

    property string address: ""
    property bool busy: false
    property real radius: 8
    property bool round: false
    property string noun: "cover"
    property string label: ""
    property string hint: "Drop an image, or click to choose"
    property string glyph: "image"
    property bool removeBelow: false
    property var pick: null   // function()
    property var drop: null   // function(url)
    property var remove: null // function()

    readonly property bool inMemory: address.startsWith("data:")
    readonly property bool takes: !busy && (typeof pick === "function" || typeof drop === "function")

    FxArt {
        anchors.fill: parent
        visible: well.address !== "" && !well.inMemory
        address: well.inMemory ? "" : well.address
        radius: well.radius
        round: well.round
        glyph: well.glyph
        decodeWidth: Math.ceil(Math.max(width, height))
    }
    Rectangle {
        anchors.fill: parent
        visible: well.inMemory
        radius: well.round ? width / 2 : well.radius
        color: Fx.raisedHigh
        clip: true
        Image {
            objectName: "wellMemoryImage"
            anchors.fill: parent
            source: well.inMemory ? well.address : ""
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }
    Rectangle {
        objectName: "wellEmpty"
        anchors.fill: parent
        visible: well.address === ""
        radius: well.round ? width / 2 : well.radius
        color: dropZone.containsDrag ? Fx.accentSoft : Fx.raised
        DashedBorder {
            anchors.fill: parent
            visible: well.takes
            color: dropZone.containsDrag ? Fx.accent : Fx.line
            radius: parent.radius
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 6
            FxIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 22; height: 22; size: 22
                icon: well.glyph
                color: Fx.dim
            }
            FxText {
                visible: text !== "" && well.height >= 90
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                style: Fx.derive(Fx.row, 12.5, Fx.sub)
                text: well.label
                elide: Text.ElideRight
            }
            FxText {
                visible: well.takes && !well.round && well.height >= 110
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                style: Fx.derive(Fx.row, 11.5, Fx.dim)
                text: well.hint
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: well.busy
        radius: well.round ? width / 2 : well.radius
        color: "#99000000"
        FxSpinner { anchors.centerIn: parent; size: 22 }
    }
    Tap {
        objectName: "wellTap"
        anchors.fill: parent
        action: well.takes && typeof well.pick === "function" ? () => well.pick() : null
    }
    DropArea {
        id: dropZone
        anchors.fill: parent
        enabled: well.takes && typeof well.drop === "function"
        keys: ["text/uri-list"]
        onDropped: (event) => {
            if (event.hasUrls && event.urls.length > 0) well.drop(event.urls[0])
            event.accept()
        }
    }
    FxIconButton {
        objectName: "wellRemove"
        visible: typeof well.remove === "function" && !well.busy
        anchors.right: parent.right
        anchors.rightMargin: well.removeBelow ? 8 : 6
        anchors.top: well.removeBelow ? undefined : parent.top
        anchors.topMargin: 6
        anchors.bottom: well.removeBelow ? parent.bottom : undefined
        anchors.bottomMargin: 8
        icon: "trash"
        tooltip: "Remove " + well.noun
        boxSize: 28
        iconSize: 14
        filled: true
        action: typeof well.remove === "function" ? () => well.remove() : null
    }
}
