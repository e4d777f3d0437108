import QtQuick
import Kestrand

// The well of nested rows under a row: inset 12 from the sides and the bottom, with dividers;
// `off` fades it to 42 % and takes it out of use.
Item {
    id: well

    default property alias content: body.data
    property bool off: false

    implicitHeight: box.height + 12
    implicitWidth: 400

    Rectangle {
        id: box
        objectName: "kitWellBox"
        x: 12
        width: parent.width - 24
        height: body.height + 2
        radius: 10
        color: "#101015"
        border.width: 1
        border.color: "#1F1F26"
        clip: true
        opacity: well.off ? 0.42 : 1
        enabled: !well.off
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Column {
            id: body
            x: 1
            y: 1
            width: parent.width - 2
            spacing: 1
        }
        KitDividers { column: body }
    }
}
