import QtQuick
import Kestrand

// The switcher's second line: cut at its end, except that an offline suffix ("+2 offline") always
// stays whole and the name before it gives way.
FxText {
    id: second
    required property var scope
    style: SourceTokens.triggerLine2(scope.hasOffline ? SourceTokens.orange : Fx.sub)
    maximumLineCount: 1
    elide: scope.offlineSuffix === "" ? Text.ElideRight : Text.ElideNone
    clip: scope.offlineSuffix !== ""
    text: scope.offlineSuffix === "" || width <= 0 ? scope.line2 : scope.cutLine2(font, width)
}
