import QtQuick
import Kestrand

// A small badge in a tone, in tabular figures so that counts keep their width.
Rectangle {
    id: badge

    property string text: ""
    property string tone: "neutral"
    readonly property var colours: Kit.tone(tone)

    implicitHeight: 20
    implicitWidth: label.implicitWidth + 16
    radius: 5
    color: colours.badgeFill

    FxText {
        id: label
        objectName: "kitBadgeText"
        anchors.centerIn: parent
        style: Kit.style({ size: 11, weight: 600, color: badge.colours.badgeText, height: 1, tabular: true })
        text: badge.text
    }
}
