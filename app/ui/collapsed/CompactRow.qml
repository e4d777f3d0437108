import QtQuick
import Kestrand

// The one row of every compact list: 52 px, a 40 px cover (or what the caller draws in its
// place), the title and a second line, and what ends the row. A click calls `onTap`; a right
// click or a long press opens the row's menu at the pointer when it has entries.
Item {
    id: row

    property string title: ""
    property string subtitle: ""
    property Component subtitleView: null
    property string art: ""
    property string placeholder: "music"
    property bool circular: false
    property Component leading: null
    property Component trailing: null
    property var onTap: null
    property var menu: null // () → entries
    property bool current: false
    property bool off: false

    height: 52

    function openMenuAt(x, y) {
        if (typeof row.menu !== "function") return
        const entries = row.menu()
        if (entries && entries.length > 0) FxMenuHost.show(row, row.mapToItem(null, x, y), entries)
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Fx.raised
        opacity: hover.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: if (typeof row.onTap === "function") row.onTap()
        onLongPressed: row.openMenuAt(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) row.openMenuAt(point.position.x, point.position.y)
    }

    Item {
        id: cover
        x: 6
        width: 40
        height: 40
        anchors.verticalCenter: parent.verticalCenter
        FxArt {
            objectName: "compactRowArt"
            anchors.fill: parent
            visible: row.leading === null
            address: row.art
            glyph: row.placeholder
            radius: 4
            round: row.circular
            decodeWidth: 80
            opacity: row.off ? 0.4 : 1
        }
        Loader {
            anchors.centerIn: parent
            active: row.leading !== null
            sourceComponent: row.leading
        }
    }

    Column {
        id: lines
        anchors.left: cover.right
        anchors.leftMargin: 12
        anchors.right: end.left
        anchors.rightMargin: end.width > 0 ? 8 : 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            width: parent.width
            spacing: 8
            FxText {
                objectName: "compactRowTitle"
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                style: Fx.derive(Fx.row, 13.5, row.current ? Fx.accent : row.off ? Fx.dim : Fx.text, row.current ? 600 : 500)
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            OffBadge {
                id: badge
                visible: row.off
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Loader {
            width: parent.width
            active: row.subtitleView !== null
            visible: active
            sourceComponent: row.subtitleView
        }
        FxText {
            objectName: "compactRowSubtitle"
            width: parent.width
            visible: row.subtitleView === null && row.subtitle !== ""
            style: Fx.derive(Fx.row, 12, Fx.sub)
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Loader {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: item ? 6 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: item ? item.implicitWidth : 0
        sourceComponent: row.trailing
    }
}
