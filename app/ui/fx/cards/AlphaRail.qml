import QtQuick
import Kestrand

// The letter rail of the artist pages: "#" and A to Z in a 28 px column, centred; the letters
// that have names are tappable and jump to their first name, the others are drawn faint.
Item {
    id: rail

    property var index: ({})   // letter to position (FxCards.alphaIndex)
    property var jump: null    // (position)
    implicitWidth: 28
    width: 28

    Column {
        id: keys
        anchors.centerIn: parent
        scale: Math.min(1, rail.height / Math.max(1, implicitHeight))
        Repeater {
            model: FxCards.alphaKeys()
            delegate: Item {
                id: key
                required property string modelData
                readonly property bool has: rail.index[modelData] !== undefined
                objectName: "railKey"
                property string letter: modelData
                width: 28
                height: label.implicitHeight + 2
                Mono {
                    id: label
                    anchors.centerIn: parent
                    text: key.modelData
                    size: 10
                    weight: 500
                    tint: key.has ? Fx.sub : Fx.line
                    leftPadding: 6
                    rightPadding: 6
                }
                Tap {
                    action: key.has && typeof rail.jump === "function" ? () => rail.jump(rail.index[key.modelData]) : null
                }
            }
        }
    }
}
