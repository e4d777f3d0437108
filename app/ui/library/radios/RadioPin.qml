import QtQuick
import Kestrand

// The pin of a saved radio: a 30 px target with the pin glyph, filled while pinned. Over artwork
// it sits on a dark circle with a light glyph; elsewhere the glyph is lime when pinned. Its tip
// says what a click does.
Item {
    id: pin

    property bool pinned: false
    property bool onArt: false
    property var toggle: null

    width: 30
    height: 30

    Rectangle {
        visible: pin.onArt
        anchors.fill: parent
        radius: width / 2
        color: "#99111111"
    }
    FxIcon {
        objectName: "radioPinGlyph"
        anchors.centerIn: parent
        width: 14
        height: 14
        size: 14
        icon: pin.pinned ? "pinFilled" : "pin"
        color: pin.onArt ? Fx.text : pin.pinned ? Fx.accent : Fx.sub
    }
    Tap {
        objectName: "radioPinTap"
        anchors.fill: parent
        action: typeof pin.toggle === "function" ? pin.toggle : null
    }
    FxTip {
        side: "right"
        message: pin.pinned ? "Unpin from sidebar" : "Pin to sidebar"
    }
}
