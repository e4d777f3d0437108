import QtQuick
import Kestrand

// A row of separate raised key caps, 32 high and 6 apart, that glow in their light while latched
// and throw it behind them and onto the sides of their neighbours. Keys as for EqKeys; a row has
// at least one.
Item {
    id: row

    property var keys: []

    // The light each position sheds, undefined for none.
    readonly property var lights: {
        const out = []
        for (let k = 0; k < keys.length; ++k) out.push(EqKeyLights.litAt(keys, k))
        return out
    }
    readonly property var offsets: {
        const out = []
        let x = 0
        for (let k = 0; k < keys.length; ++k) {
            out.push(x)
            x += keys[k].width + 6
        }
        return out
    }

    implicitWidth: keys.length === 0 ? 0 : offsets[keys.length - 1] + keys[keys.length - 1].width
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight

    EqSpillPainter {
        objectName: "eqKeySpill"
        x: -40
        y: -30
        width: row.width + 80
        height: row.height + 70
        spills: {
            const out = []
            for (let k = 0; k < row.keys.length; ++k) {
                if (row.lights[k] === undefined) continue
                out.push({ rect: Qt.rect(row.offsets[k] + 40, 30, row.keys[k].width, 32), colour: row.lights[k] })
            }
            return out
        }
    }

    Repeater {
        // By count, so that a rebuilt list keeps the caps' hover and focus.
        model: row.keys.length
        EqKeycap {
            required property int index
            x: row.offsets[index]
            key: row.keys[index] !== undefined ? row.keys[index] : ({})
            leftLight: index > 0 ? row.lights[index - 1] : undefined
            rightLight: index < row.keys.length - 1 ? row.lights[index + 1] : undefined
        }
    }
}
