import QtQuick
import Kestrand

// An album's artist line between a prefix and a suffix, each credited album artist a link
// (`open` gets {name, id} and its position). An album that lists no artists shows its artist
// line plain; with `wholeLink` the whole line then opens the artist it is filed under.
Text {
    id: credits
    property var album: ({})
    property var style: Fx.cardSub
    property var open: null        // (ref, index)
    property string prefix: ""
    property string suffix: ""
    property bool wholeLink: false
    property int maxLines: 1
    readonly property var line: FxCards.albumCredits(album, prefix, suffix)
    readonly property bool wholeTappable: wholeLink && line.plainOnly && line.artistId !== undefined
                                          && typeof open === "function"

    text: line.text
    textFormat: Text.StyledText
    font: style.font
    color: style.colour
    linkColor: style.colour
    elide: Text.ElideRight
    maximumLineCount: maxLines
    wrapMode: maxLines > 1 ? Text.Wrap : Text.NoWrap
    Accessible.name: line.plain
    onLinkActivated: link => {
        const index = FxCards.linkIndex(link)
        if (index >= 0 && typeof open === "function") open(line.refs[index], index)
    }
    HoverHandler {
        cursorShape: credits.wholeTappable || credits.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: credits.wholeTappable
        onTapped: credits.open({ name: credits.album.artistName, id: credits.line.artistId }, -1)
    }
}
