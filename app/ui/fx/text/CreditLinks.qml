import QtQuick
import Kestrand

// Names with optional roles ("Ann, Bob (producer)"); each name runs the tap action with its
// index when there is one. Outside texts are escaped, so markup-looking names show as written.
Text {
    id: credits
    property var entries: [] // [{ name, role }]
    property var action: null
    property var style: Fx.row
    property color roleColor: "transparent"
    property int maxLines: 0
    readonly property bool tappable: typeof action === "function"

    text: FxKit.creditText(entries, tappable, roleColor.a > 0 ? roleColor : undefined)
    textFormat: Text.StyledText
    font: style.font
    color: style.colour
    linkColor: style.colour
    wrapMode: Text.Wrap
    maximumLineCount: maxLines > 0 ? maxLines : 100000
    elide: maxLines > 0 ? Text.ElideRight : Text.ElideNone
    clip: maxLines <= 0
    Accessible.name: FxKit.creditPlain(entries)
    onLinkActivated: link => {
        const index = FxKit.creditIndex(link)
        if (tappable && index >= 0)
            action(index)
    }
    HoverHandler {
        cursorShape: credits.tappable && credits.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
