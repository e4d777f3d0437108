import QtQuick
import Kestrand

// The ListenBrainz account: the user token form, or the connected account with "Disconnect".
Item {
    id: panel

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var account: accountModel

    objectName: "listenBrainzAccountPanel"
    width: parent ? parent.width : 560
    implicitHeight: accountModel.connected ? connectedRow.implicitHeight : form.implicitHeight
    height: implicitHeight

    ListenBrainzAccountModel {
        id: accountModel
        stores: panel.storeTree
    }

    KitRow {
        id: form
        visible: !accountModel.connected
        width: parent.width
        label: "User token"
        desc: accountModel.formDesc
        below: Component {
            Column {
                width: parent ? parent.width : 0
                KitInput {
                    id: tokenInput
                    width: parent.width
                    fieldName: "listenbrainz.token"
                    label: "ListenBrainz user token"
                    hint: "Your user token"
                    mono: true
                    obscure: true
                    inputHeight: 36
                    fontSize: 13
                    inputEnabled: !accountModel.busy
                    onChanged: value => accountModel.token = value
                    onSubmitted: () => accountModel.connect()
                    addon: ({ label: "Connect", key: "listenbrainz.connect", onTap: accountModel.busy ? null : () => accountModel.connect() })
                }
                // The input writes its own text as the user types, so the model's emptying is pushed back.
                Binding { target: tokenInput; property: "text"; value: accountModel.token }
                ScrobbleProblemText {
                    key: "listenbrainz.problem"
                    text: accountModel.problem
                }
                Item { width: 1; height: 10 }
                ScrobbleSiteLink {
                    text: "Find your token on ListenBrainz"
                    onTap: () => accountModel.openSettingsPage()
                }
            }
        }
    }

    ScrobbleConnectedRow {
        id: connectedRow
        visible: accountModel.connected
        width: parent.width
        prefix: "listenbrainz"
        userText: accountModel.userText
        statusWidth: accountModel.controlWidth
        onDisconnect: () => accountModel.disconnect()
    }
}
