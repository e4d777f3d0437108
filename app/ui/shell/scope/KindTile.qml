import QtQuick
import Kestrand

// The 16-unit tile of a source kind at the head of a menu group: the kind's mark clipped to a
// rounded square, else a folder (folders) or a cloud (other) on dark grey. The kind's label is its
// tooltip and its name for assistive technology.
Item {
    id: tile
    property string kind: "other" // a name of the SourceKind values
    readonly property string mark: SourceTokens.kindMark(kind)
    readonly property string label: SourceTokens.kindLabel(kind)

    width: 16
    height: 16
    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Accessible.ignored: label === ""

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 4
        color: tile.mark !== "" ? "transparent" : SourceTokens.tileGrey
        clip: true
        SourceMark {
            visible: tile.mark !== ""
            anchors.centerIn: parent
            kind: tile.mark
            size: 15
        }
        FxIcon {
            objectName: "kindGlyph"
            visible: tile.mark === ""
            anchors.centerIn: parent
            icon: tile.kind === "folders" ? "folder" : "cloud"
            size: 11
            color: SourceTokens.glyphGrey
        }
    }

    FxTip {
        objectName: "kindTip"
        message: tile.label
        side: "bottom"
    }
}
