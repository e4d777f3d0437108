import QtQuick
import Kestrand

// The card of "Current version" on the Updates page: the running version, the updater's state
// and the one button that fits it.
Item {
    id: card

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property bool wide: width >= 420
    readonly property bool hasButton: status.button !== ""

    objectName: "updateStatusCard"
    width: parent ? parent.width : 560
    implicitHeight: (wide || !hasButton ? Math.max(column.implicitHeight, hasButton ? button.height : 0)
                                        : column.implicitHeight + 12 + button.height) + 36
    height: implicitHeight

    UpdateStatusModel {
        id: status
        stores: card.storeTree
    }

    Column {
        id: column
        x: 20
        y: card.wide ? (card.height - implicitHeight) / 2 : 18
        width: card.width - 40 - (card.wide && card.hasButton ? button.width + 16 : 0)
        spacing: 6

        Flow {
            width: parent.width
            spacing: 10
            FxText {
                objectName: "updateVersion"
                style: Kit.style({ size: 22, weight: 650, tabular: true, height: 1.2 })
                text: status.version
            }
            KitStatus {
                objectName: "updateBadge"
                y: 6
                text: status.badge
                tone: status.tone
                dot: status.dot
            }
        }
        Row {
            width: parent.width
            spacing: 8
            FxSpinner {
                visible: status.checking
                anchors.verticalCenter: parent.verticalCenter
                size: 12
            }
            FxText {
                id: statusLine
                objectName: "updateLine"
                width: parent.width - (status.checking ? 20 : 0)
                style: Kit.descStyle
                wrapMode: Text.Wrap
                text: status.line
                FxTip {
                    tipEnabled: status.failed
                    message: "The updater said"
                    detail: status.errorText
                }
            }
        }
        KitBar {
            objectName: "updateBar"
            visible: status.downloading
            width: 220
            value: status.percent / 100
        }
    }

    KitButton {
        id: button
        objectName: "updateButton"
        visible: card.hasButton
        x: card.wide ? card.width - width - 20 : 20
        y: card.wide ? (card.height - height) / 2 : column.y + column.implicitHeight + 12
        buttonHeight: 32
        text: status.button
        kind: status.buttonKind
        icon: status.buttonKind === "secondary" ? "refresh" : ""
        onTap: status.checking ? null : () => status.press()
    }
}
