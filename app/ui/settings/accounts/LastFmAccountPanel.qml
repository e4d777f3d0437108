import QtQuick
import Kestrand

// The Last.fm account: the API account form, the wait while the user allows Kestrand in the
// browser, or the connected account with "Disconnect".
Item {
    id: panel

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var account: accountModel

    objectName: "lastFmAccountPanel"
    width: parent ? parent.width : 560
    implicitHeight: accountModel.view === "allow" ? allowRow.implicitHeight
                  : accountModel.view === "connected" ? connectedRow.implicitHeight : form.implicitHeight
    height: implicitHeight

    LastFmAccountModel {
        id: accountModel
        stores: panel.storeTree
    }

    KitRow {
        id: allowRow
        objectName: "lastfm.allow"
        visible: accountModel.view === "allow"
        width: parent.width
        label: "Allow Kestrand"
        desc: "Last.fm is open in your browser. Choose Yes, allow access there, then come back here."
        below: Component {
            Row {
                spacing: 8
                KitButton {
                    objectName: "lastfm.reopen"
                    kind: "secondary"
                    icon: "externalLink"
                    buttonHeight: 32
                    text: "Open again"
                    onTap: () => accountModel.openAgain()
                }
                KitButton {
                    objectName: "lastfm.cancel"
                    kind: "quiet"
                    buttonHeight: 32
                    text: "Cancel"
                    onTap: () => accountModel.cancel()
                }
            }
        }
    }

    KitRow {
        id: form
        visible: accountModel.view === "form"
        width: parent.width
        label: "API account"
        desc: accountModel.formDesc
        below: Component {
            Column {
                width: parent ? parent.width : 0
                KitInput {
                    id: keyInput
                    width: parent.width
                    fieldName: "lastfm.apiKey"
                    label: "Last.fm API key"
                    hint: "API key"
                    mono: true
                    inputHeight: 36
                    fontSize: 13
                    inputEnabled: !accountModel.busy
                    onChanged: value => accountModel.apiKey = value
                    onSubmitted: () => accountModel.connect()
                }
                Item { width: 1; height: 8 }
                KitInput {
                    id: secretInput
                    width: parent.width
                    fieldName: "lastfm.secret"
                    label: "Last.fm shared secret"
                    hint: "Shared secret"
                    mono: true
                    obscure: true
                    inputHeight: 36
                    fontSize: 13
                    inputEnabled: !accountModel.busy
                    onChanged: value => accountModel.secret = value
                    onSubmitted: () => accountModel.connect()
                    addon: ({ label: "Connect", key: "lastfm.connect", onTap: accountModel.busy ? null : () => accountModel.connect() })
                }
                // The inputs write their own text as the user types, so the model's filling is pushed back.
                Binding { target: keyInput; property: "text"; value: accountModel.apiKey }
                Binding { target: secretInput; property: "text"; value: accountModel.secret }
                ScrobbleProblemText {
                    key: "lastfm.problem"
                    text: accountModel.problem
                }
                Item { width: 1; height: 10 }
                ScrobbleSiteLink {
                    text: "Create a Last.fm API account"
                    onTap: () => accountModel.openApiAccountPage()
                }
            }
        }
    }

    ScrobbleConnectedRow {
        id: connectedRow
        visible: accountModel.view === "connected"
        width: parent.width
        prefix: "lastfm"
        userText: accountModel.userText
        statusWidth: accountModel.controlWidth
        onDisconnect: () => accountModel.disconnect()
    }
}
