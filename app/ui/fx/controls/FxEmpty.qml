import QtQuick
import Kestrand

// An empty page: a heading and an optional hint, centred with 32 px around.
Item {
    id: empty
    property string title: ""
    property string hint: ""
    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(implicitWidthOfTexts, empty.width - 64))
        readonly property real implicitWidthOfTexts: Math.max(titleText.implicitWidth, hintText.visible ? hintText.implicitWidth : 0)
        spacing: 8
        FxText {
            id: titleText
            objectName: "emptyTitle"
            width: parent.width
            style: Fx.heading
            text: empty.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        FxText {
            id: hintText
            objectName: "emptyHint"
            visible: empty.hint !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 13.5, Fx.sub)
            text: empty.hint
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
