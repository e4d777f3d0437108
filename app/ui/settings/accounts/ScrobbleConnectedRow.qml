import QtQuick
import Kestrand

// The connected account: who it is and "Disconnect". `prefix` names its controls.
KitRow {
    id: connectedRow

    property string prefix: ""
    property string userText: ""
    property int statusWidth: -1
    property var onDisconnect: null

    label: "Account"
    desc: "What you play goes to your profile as you listen."
    controlWidth: statusWidth
    control: Component {
        Row {
            spacing: 10
            KitStatus {
                objectName: connectedRow.prefix + ".user"
                anchors.verticalCenter: parent.verticalCenter
                dot: true
                tone: "ok"
                maxTextWidth: 260 // connectedStatusTextLimit
                text: connectedRow.userText
            }
            KitButton {
                objectName: connectedRow.prefix + ".disconnect"
                anchors.verticalCenter: parent.verticalCenter
                kind: "secondary"
                buttonHeight: 32
                text: "Disconnect"
                onTap: connectedRow.onDisconnect
            }
        }
    }
}
