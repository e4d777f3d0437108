import QtQuick
import Kestrand

// The panel of "Turned off" on the Library page: each turned-off artist, album and track with
// its "Turn on" button, then the note on where things are turned off.
Column {
    id: panel

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "turnedOffPanel"
    width: parent ? parent.width : 480

    TurnedOffPanelModel {
        id: offModel
        stores: panel.storeTree
    }

    FxText {
        objectName: "turnedOffEmpty"
        visible: offModel.items.length === 0
        width: parent.width
        height: visible ? implicitHeight + 20 : 0
        leftPadding: 20
        topPadding: 10
        style: Kit.descStyle
        text: "Nothing is turned off."
    }

    Repeater {
        model: offModel.items

        Column {
            id: offRow
            required property var modelData
            required property int index

            objectName: "turnedOffRow:" + index
            width: panel.width

            KitDivider {
                visible: offRow.index > 0
                width: parent.width
            }
            Item {
                width: parent.width
                height: 60

                KitIconTile {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    radius: 6
                    icon: offRow.modelData.icon
                }
                Column {
                    x: 68
                    width: parent.width - x - turnOn.width - 40
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    FxText {
                        objectName: "turnedOffName"
                        width: parent.width
                        style: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
                        text: offRow.modelData.name
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    FxText {
                        objectName: "turnedOffLine"
                        width: parent.width
                        style: Kit.descStyle
                        text: offRow.modelData.line
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
                KitButton {
                    id: turnOn
                    objectName: "turnedOffTurnOn"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Turn on"
                    icon: "power"
                    kind: "secondary"
                    buttonHeight: 32
                    onTap: () => offModel.turnOn(offRow.index)
                }
            }
        }
    }

    KitDivider { width: parent.width }
    FxText {
        objectName: "turnedOffNote"
        width: parent.width
        leftPadding: 20
        rightPadding: 20
        topPadding: 12
        bottomPadding: 12
        style: Kit.descStyle
        wrapMode: Text.Wrap
        text: "Turn something off from its menu in the library. This list is kept on this computer."
    }
}
