import QtQuick
import Kestrand

// Under found lyrics: where they came from, their credit lines, "Not synced" for plain words,
// and the "More" menu (replace, remove what the user added, copy).
Item {
    id: footer
    objectName: "lyricsFooter"

    required property var model // LyricsCardModel

    implicitHeight: Math.max(44, column.implicitHeight + 20)

    Rectangle {
        width: parent.width
        height: 1
        color: Fx.divider
    }

    Column {
        id: column
        x: 18
        y: 10
        width: footer.width - 18 - more.width - 18
        spacing: 4

        FxText {
            objectName: "lyricsAttribution"
            width: parent.width
            style: Fx.derive(Fx.small, 0, Fx.sub)
            text: footer.model.attribution
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Flickable {
            id: credits
            objectName: "lyricsCredits"
            visible: footer.model.credits.length > 0
            width: parent.width
            height: Math.min(64, creditLines.implicitHeight)
            contentWidth: width
            contentHeight: creditLines.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: creditLines
                width: credits.width
                Repeater {
                    model: footer.model.credits
                    FxText {
                        width: creditLines.width
                        style: Fx.derive(Fx.small, 11, Fx.dim)
                        text: modelData
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        SmoothWheel { flickable: credits }
        FxText {
            objectName: "lyricsNotSynced"
            visible: footer.model.notSynced
            style: Fx.derive(Fx.small, 11, Fx.dim)
            text: "Not synced"
        }
    }

    FxMenuButton {
        id: more
        objectName: "lyricsMore"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        boxSize: 32
        entries: () => footer.model.footerMenu()
    }
}
