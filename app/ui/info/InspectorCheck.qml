import QtQuick
import Kestrand

// A yes/no value of an inspector row: the check box and its text; a click on either asks for the
// opposite value. 30 high, announced by its label.
Row {
    id: check

    property string label: ""
    property string text: ""
    property bool value: false
    property var changeTo: null // function (bool), or null while it cannot change

    height: 30
    spacing: 8
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: value

    function flip() { if (check.changeTo) check.changeTo(!check.value) }

    FxCheckBox {
        objectName: "inspectorCheckBox"
        anchors.verticalCenter: parent.verticalCenter
        checked: check.value
        action: () => check.flip()
    }
    FxText {
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.row, 13, Fx.sub)
        text: check.text
        Tap { action: () => check.flip() }
    }
}
