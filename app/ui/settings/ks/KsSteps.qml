import QtQuick
import Kestrand

// The KS Server fields of the add-server dialog, step by step: the servers found on the network,
// the address, the code, the name and password, the rights statement of a join, the new password
// of a reset, and the question about a server's key before anything private goes to it.
Column {
    id: steps

    property var ks: null      // the KsAddFlow
    property string hint: ""   // of the address field
    property var onGo: null     // the primary action (Enter in the code and password fields)
    readonly property string step: ks ? ks.step : ""
    readonly property bool busy: ks ? ks.busy : false
    readonly property string server: ks ? ks.serverName : ""
    readonly property alias passwordText: password.text
    function clearPassword() { password.text = "" }
    // The focus in the address field, where the steps begin.
    function focusFirst() { if (ksAddress.visible) ksAddress.forceFocus() }

    spacing: 12
    onStepChanged: clearPassword()

    function go() { if (typeof onGo === "function") onGo() }

    // Before a password or a code goes to a server this app has not met: is it the right one?
    Rectangle {
        objectName: "ksKeyQuestion"
        visible: steps.ks && steps.ks.keyAsked
        width: parent.width
        height: visible ? keyColumn.height + 28 : 0
        radius: 10
        color: "#1A1722"
        border.width: 1
        border.color: "#3A2F66"
        Column {
            id: keyColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            FxText {
                width: parent.width
                wrapMode: Text.Wrap
                style: Kit.style({ size: 13.5, weight: 600 })
                text: "Is this " + (steps.ks ? steps.ks.keyServer : "") + "?"
            }
            FxText {
                width: parent.width
                wrapMode: Text.Wrap
                style: Kit.style({ size: 12.5, color: Kit.desc })
                text: "This app hasn’t met this server before. Check that its key reads the same on the server’s machine before anything private goes to it."
            }
            TextEdit {
                objectName: "ksKeyFingerprint"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font: Kit.style({ size: 12.5, mono: true }).font
                color: Kit.text
                text: steps.ks ? steps.ks.keyFingerprint : ""
            }
            Row {
                spacing: 8
                KitButton { objectName: "ksKeyNo"; text: "No"; onTap: () => steps.ks.answerKey(false) }
                KitButton { objectName: "ksKeyYes"; kind: "primary"; text: "It’s the same"; onTap: () => steps.ks.answerKey(true) }
            }
        }
    }

    // Found on the network.
    Column {
        visible: (steps.step === "code" || steps.step === "signIn") && steps.ks && steps.ks.found.count > 0
        width: parent.width
        spacing: 8
        KitFieldLabel { width: parent.width; label: "Found on your network" }
        KitHelper { width: parent.width; text: "KS Servers this computer can see. Pick yours, or type its address below." }
        Repeater {
            model: steps.ks ? steps.ks.found : null
            KitPressable {
                id: foundRow
                required property string foundName
                required property string foundAddress
                required property bool foundSelected
                required property string foundLabel
                objectName: "ksFound:" + foundAddress
                width: steps.width
                implicitHeight: 48
                radius: 10
                label: foundLabel
                selected: foundSelected
                onTap: steps.busy ? null : () => steps.ks.useFound(foundAddress)
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: foundRow.hovered ? "#1C1C23" : "#15151A"
                    border.width: 1
                    border.color: foundRow.foundSelected ? "#3A2F66" : "#23232B"
                }
                KitIconTile {
                    id: foundTile
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 32
                    mark: Component { SourceMark { objectName: "ksFoundMark"; kind: "ksserver"; size: 20 } }
                }
                Column {
                    anchors.left: foundTile.right
                    anchors.leftMargin: 10
                    anchors.right: foundEnd.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    FxText {
                        objectName: "ksFoundName"
                        width: parent.width
                        elide: Text.ElideRight
                        style: Kit.style({ size: 13, weight: 650 })
                        text: foundRow.foundName
                    }
                    FxText {
                        width: parent.width
                        elide: Text.ElideRight
                        style: Kit.style({ size: 11.5, mono: true, color: Kit.desc })
                        text: foundRow.foundAddress
                    }
                }
                Item {
                    id: foundEnd
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(useWord.implicitWidth, 16)
                    height: 16
                    FxIcon {
                        visible: foundRow.foundSelected
                        anchors.centerIn: parent
                        width: 16; height: 16; size: 16
                        icon: "check"
                        color: Kit.lightAccent
                    }
                    FxText {
                        id: useWord
                        visible: !foundRow.foundSelected
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        style: Kit.style({ size: 12, weight: 550, color: Kit.lightAccent })
                        text: "Use"
                    }
                }
            }
        }
    }

    FxText {
        visible: steps.step === "owner"
        width: parent.width
        wrapMode: Text.Wrap
        style: Kit.style({ size: 13, color: Kit.desc })
        text: steps.server + " has no owner yet. This is your account on it, as its owner."
    }
    FxText {
        objectName: "ksResetLine"
        visible: steps.step === "reset"
        width: parent.width
        wrapMode: Text.Wrap
        style: Kit.style({ size: 13, color: Kit.desc })
        text: steps.ks ? steps.ks.resetLine : ""
    }

    RightsStatementBox {
        visible: steps.step === "join"
        width: parent.width
        text: steps.ks ? steps.ks.rightsText : ""
        agreed: steps.ks ? steps.ks.agreed : false
        onChanged: steps.busy ? null : (value) => { steps.ks.agreed = value }
    }
    Column {
        visible: steps.step === "join"
        width: parent.width
        spacing: 6
        Row {
            spacing: 10
            KitSwitch {
                objectName: "ksHideHistory"
                anchors.verticalCenter: parent.verticalCenter
                label: "Hide my history on " + steps.server
                value: steps.ks ? steps.ks.historyHidden : false
                onChanged: steps.busy ? null : (value) => { steps.ks.historyHidden = value }
            }
            FxText {
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.style({ size: 13 })
                text: "Hide my history on " + steps.server
            }
        }
        KitHelper {
            width: parent.width
            text: "Hidden means hidden in the app: no one else on " + steps.server + " sees it, its owner included. Whoever runs the server can still get to it."
        }
    }

    Column {
        visible: steps.step === "code" || steps.step === "signIn"
        width: parent.width
        spacing: 6
        KitFieldLabel { width: parent.width; label: "Server address" }
        KitInput {
            id: ksAddress
            width: parent.width
            fieldName: "serverAddress"
            label: "Server address"
            hint: steps.hint
            text: steps.ks ? steps.ks.url : ""
            onChanged: (value) => { steps.ks.url = value }
            autofocus: true
            inputEnabled: !steps.busy
        }
    }

    Column {
        visible: steps.step === "signIn" || steps.step === "owner" || steps.step === "join"
        width: parent.width
        spacing: 6
        KitFieldLabel { width: parent.width; label: "Your name" }
        KitInput {
            width: parent.width
            fieldName: "ksUser"
            label: "Your name"
            text: steps.ks ? steps.ks.user : ""
            onChanged: (value) => { steps.ks.user = value }
            inputEnabled: !steps.busy
        }
        KitHelper {
            visible: steps.step !== "signIn"
            width: parent.width
            text: steps.step === "owner" ? "You sign in with it. The server stays " + steps.server + "." : "You sign in with it."
        }
    }

    Column {
        visible: steps.step === "code" || (steps.step === "reset" && steps.ks && steps.ks.resetHasCode)
        width: parent.width
        spacing: 6
        KitFieldLabel { width: parent.width; label: "Code" }
        KitInput {
            id: codeField
            property string shown: ""
            width: parent.width
            fieldName: "ksCode"
            label: "Code"
            hint: "XXXX-XXXX-XXXX"
            mono: true
            text: steps.ks ? steps.ks.code : ""
            inputEnabled: !steps.busy
            onChanged: (value) => {
                const edit = SetupCodeFormatter.edit(codeField.shown, value, codeField.field.cursorPosition)
                codeField.shown = edit.text
                codeField.text = edit.text
                codeField.field.cursorPosition = edit.caret
                steps.ks.code = edit.text
            }
            onSubmitted: () => steps.go()
            Component.onCompleted: shown = text
        }
        KitHelper {
            width: parent.width
            text: steps.step === "code" ? "From the server’s owner, or the setup code in the server’s first lines."
                                        : "From " + steps.server + "’s owner, or the recovery code on its machine."
        }
    }

    Column {
        visible: steps.step !== "code"
        width: parent.width
        spacing: 6
        KitFieldLabel { width: parent.width; label: steps.step === "reset" ? "New password" : "Password" }
        KitInput {
            id: password
            width: parent.width
            fieldName: "ksPassword"
            label: steps.step === "reset" ? "New password" : "Password"
            obscure: true
            inputEnabled: !steps.busy
            onSubmitted: () => steps.go()
        }
        KitHelper { visible: steps.step !== "signIn"; width: parent.width; text: "At least 10 characters." }
    }

    KitLink {
        visible: steps.step === "signIn"
        objectName: "ksForgot"
        text: "Forgot your password?"
        onTap: steps.busy ? null : () => steps.ks.forgot()
    }

    Column {
        visible: steps.step === "reset"
        width: parent.width
        spacing: 8
        Row {
            spacing: 10
            KitSwitch {
                objectName: "ksSignOutOthers"
                anchors.verticalCenter: parent.verticalCenter
                label: "Sign out my other devices"
                value: steps.ks ? steps.ks.signOutOthers : false
                onChanged: steps.busy ? null : (value) => { steps.ks.signOutOthers = value }
            }
            FxText { anchors.verticalCenter: parent.verticalCenter; style: Kit.style({ size: 13 }); text: "Sign out my other devices" }
        }
        KitLink {
            visible: steps.ks && steps.ks.resetHasCode && steps.ks.recoveryLine === ""
            objectName: "ksAskRecovery"
            text: "I’m the owner: make a recovery code"
            onTap: steps.busy ? null : () => steps.ks.askRecovery()
        }
        KitHelper {
            objectName: "ksRecoveryLine"
            visible: text !== ""
            width: parent.width
            text: steps.ks && steps.ks.resetHasCode ? steps.ks.recoveryLine : ""
        }
    }

    // Leads from each of the first two steps to the other.
    Column {
        visible: steps.step === "code" || steps.step === "signIn"
        width: parent.width
        spacing: 6
        Rectangle { width: parent.width; height: 1; color: "#24222A" }
        Item { width: 1; height: 4 }
        FxText {
            width: parent.width
            wrapMode: Text.Wrap
            style: Kit.style({ size: 12.5, color: Kit.dim })
            text: steps.step === "code" ? "Already have an account on this server, from another computer?"
                                        : "New to this server, with a code from its owner, or setting it up?"
        }
        KitLink {
            objectName: "ksOtherWay"
            text: steps.step === "code" ? "Sign in with your name and password" : "Use a code instead"
            onTap: steps.busy ? null : () => steps.ks.stepTo(steps.step === "code" ? "signIn" : "code")
        }
    }

    FxText {
        objectName: "ksDialogError"
        visible: steps.ks && steps.ks.error !== ""
        width: parent.width
        wrapMode: Text.Wrap
        style: Kit.style({ size: 12, color: "#FF9E9E" })
        text: steps.ks ? steps.ks.error : ""
    }

}
