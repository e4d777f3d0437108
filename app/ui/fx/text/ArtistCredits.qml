import QtQuick
import Kestrand

// A track's artist line in which each credited artist's name is a link (`open` gets {name, id}
// and the name's position), with an optional trailing text after " · " that may be a link too.
// A track of the opened files shows its artist line plain. One line, with an ellipsis.
Text {
    id: credits
    property var track: ({})
    property var style: Fx.rowSub
    property var open: null        // (ref, index)
    property string trailing: ""
    property var trailingTap: null
    readonly property var line: FxCards.trackCredits(track, trailing, typeof trailingTap === "function")

    text: line.text
    textFormat: Text.StyledText
    font: style.font
    color: style.colour
    linkColor: style.colour
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap
    Accessible.name: line.plain
    onLinkActivated: link => {
        if (link === "trailing:") {
            if (typeof trailingTap === "function") trailingTap()
            return
        }
        const index = FxCards.linkIndex(link)
        if (index >= 0 && typeof open === "function") open(line.refs[index], index)
    }
    HoverHandler {
        cursorShape: credits.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
