import QtQuick
import QtQuick.Controls
import Kestrand

// Lyrics without times: the whole text, scrolling, in the lyrics line style.
Item {
    id: plain
    objectName: "plainLyrics"

    property string text: ""
    property var style: null
    property bool takeFocus: false

    Component.onCompleted: if (takeFocus) Qt.callLater(() => focusNode.forceActiveFocus())

    Item {
        id: focusNode
        objectName: "lyricsTextFocus"
        anchors.fill: parent
        activeFocusOnTab: false
        Accessible.role: Accessible.StaticText
        Accessible.name: "Lyrics text"

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: words.implicitHeight + 44
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { width: 6; policy: ScrollBar.AsNeeded }

            Text {
                id: words
                objectName: "plainLyricsText"
                x: 24
                y: 20
                width: scroller.width - 48
                text: plain.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: plain.style.font.family
                font.weight: plain.style.wght
                font.pixelSize: plain.style.size
                lineHeightMode: Text.FixedHeight
                lineHeight: plain.style.lineHeight
                color: plain.style.colour
            }
        }
        SmoothWheel { flickable: scroller }

        // A press anywhere on the text gives it the keyboard focus.
        Item {
            anchors.fill: parent
            PointHandler { onActiveChanged: if (active) focusNode.forceActiveFocus() }
        }
    }
}
