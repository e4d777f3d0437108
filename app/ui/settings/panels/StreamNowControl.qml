import QtQuick
import Kestrand

// The readout of "quality.now": what the playing track streams as, right-aligned, on two lines
// at most.
FxText {
    id: readout

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "streamNow"
    width: 260
    horizontalAlignment: Text.AlignRight
    style: Kit.style({ size: 12.5, color: Kit.desc })
    text: now.text
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight

    StreamNowModel {
        id: now
        stores: readout.storeTree
    }
}
