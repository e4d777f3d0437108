import QtQuick
import Kestrand

// One card of the sign-in screen: the whole card runs its action; inside, the source marks in
// their tiles (and "Connected" when signed in), the title, the text, the button at the bottom and
// the line of its link. A button or link without an action is dimmed, its tip saying why.
Item {
    id: card
    objectName: "sourceCard_" + (card.card ? card.card.kind : "")
    property var card: null
    property var screenModel: null
    readonly property bool actionable: card.card !== null && card.card.actionable
    readonly property bool linkActionable: card.card !== null && card.card.linkActionable
    // Everything in the column but the free space above the button.
    readonly property real natural: 40 + 18 + title.implicitHeight + 8 + text.implicitHeight + 36 + 8 + 18
    readonly property real contentHeight: natural + 16 + 2 * 20

    Accessible.role: Accessible.Button
    Accessible.name: card.card ? card.card.title : ""

    Hover {
        id: hover
        cursorShape: card.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    // A tap on the link is the link's alone. Both handlers only watch the press (a handler that
    // took it for itself would lose it to the page's Flickable), so the card leaves the link's.
    TapHandler {
        enabled: card.actionable
        onTapped: (eventPoint) => {
            const over = link.mapFromItem(card, eventPoint.position)
            if (!(link.visible && link.contains(over))) card.screenModel.runCard(card.card.kind)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: hover.hovering && card.actionable ? Fx.raised : Fx.panel
        border.width: 1
        border.color: hover.hovering && card.actionable ? Fx.line : Fx.divider
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 0

        Item {
            width: parent.width
            height: 40
            Row {
                spacing: 6
                Repeater {
                    model: card.card && card.card.marks.length > 0 ? card.card.marks : ["folder"]
                    delegate: Rectangle {
                        required property string modelData
                        width: 40
                        height: 40
                        radius: 10
                        color: Fx.raisedHigh
                        SourceMarkTile {
                            anchors.centerIn: parent
                            kind: modelData
                            size: 22
                        }
                    }
                }
            }
            FxChip {
                objectName: "connectedChip"
                visible: card.card !== null && card.card.connected
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                label: "Connected"
                libraryColor: "#3ddc84"
            }
        }
        Item { width: 1; height: 18 }
        FxText {
            id: title
            objectName: "cardTitle"
            width: parent.width
            style: Fx.derive(Fx.displayStyle, 22)
            wrapMode: Text.Wrap
            text: card.card ? card.card.title : ""
        }
        Item { width: 1; height: 8 }
        FxText {
            id: text
            objectName: "cardText"
            width: parent.width
            style: Fx.derive(Fx.body, 13, Fx.sub)
            wrapMode: Text.Wrap
            text: card.card ? card.card.text : ""
        }
        // Free space: the buttons of the row line up at the bottom.
        Item {
            width: 1
            height: Math.max(16, card.height - 40 - card.natural)
        }
        FxPill {
            objectName: "cardButton"
            primary: true
            label: card.card ? card.card.actionLabel : ""
            action: card.actionable ? () => card.screenModel.runCard(card.card.kind) : null
            FxTip {
                objectName: "cardButtonTip"
                message: card.card ? card.card.actionTip : ""
                side: "bottom"
            }
        }
        Item { width: 1; height: 8 }
        Item {
            objectName: "cardLinkLine"
            width: parent.width
            height: 18
            FxText {
                id: link
                objectName: "cardLink"
                visible: card.card !== null && card.card.linkLabel !== ""
                width: Math.min(implicitWidth, parent.width)
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.body, 12.5, linkHover.hovering && card.linkActionable ? Fx.text : Fx.sub)
                font.underline: card.linkActionable
                opacity: card.linkActionable ? 1 : 0.45
                elide: Text.ElideRight
                maximumLineCount: 1
                text: card.card ? card.card.linkLabel : ""
                Hover {
                    id: linkHover
                    cursorShape: card.linkActionable ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
                TapHandler {
                    onTapped: if (card.linkActionable) card.screenModel.runCardLink(card.card.kind)
                }
                FxTip {
                    objectName: "cardLinkTip"
                    message: card.card ? card.card.linkTip : ""
                    side: "bottom"
                }
            }
        }
    }
}
