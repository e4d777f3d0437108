import QtQuick
import Kestrand

// The problem line under an account form, in the warning colour; nothing without a text.
Column {
    id: problem

    property string text: ""
    property string key: ""

    visible: text !== ""
    width: parent ? parent.width : 0

    Item { width: 1; height: 8 }
    FxText {
        objectName: problem.key
        width: parent.width
        style: Kit.style({ size: 12.5, height: 1.45, color: Fx.warn })
        wrapMode: Text.Wrap
        text: problem.text
    }
}
