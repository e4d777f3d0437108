import QtQuick
import Kestrand

// The body of "Invite code ready": the code with its copy button, when it runs out, the access
// it grants, and the three steps by which the person joins with the address to type.
Column {
    id: ready

    property var model: null

    objectName: "ksCodeReady"
    spacing: 20

    Rectangle {
        width: parent.width
        height: codeColumn.height + 40
        radius: 14
        color: "#15151A"
        border.width: 1
        border.color: "#24222A"
        Column {
            id: codeColumn
            y: 20
            width: parent.width
            spacing: 12
            KsCodeText {
                objectName: "ksReadyCode"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 32
                weight: 600
                spacing: 1.92
                text: ready.model ? ready.model.code : ""
            }
            KitDialogSmallButton {
                objectName: "ksReadyCopy"
                anchors.horizontalCenter: parent.horizontalCenter
                buttonHeight: 32
                icon: ready.model && ready.model.codeCopied ? "check" : "copy"
                text: ready.model && ready.model.codeCopied ? "Copied" : "Copy code"
                onTap: () => ready.model.copyCode()
                Accessible.role: Accessible.Button
                Accessible.description: "live"
            }
        }
    }

    Grid {
        columns: 2
        columnSpacing: 12
        rowSpacing: 8
        width: parent.width
        FxText { width: 80; style: Kit.style({ size: 13, color: Kit.dim }); text: "Expires" }
        FxText {
            objectName: "ksReadyExpires"
            width: ready.width - 92
            wrapMode: Text.Wrap
            style: Kit.style({ size: 13 })
            text: ready.model ? ready.model.expiresLine : ""
        }
        FxText { visible: ready.model && ready.model.showsAccess; width: 80; style: Kit.style({ size: 13, color: Kit.dim }); text: "Access" }
        FxText {
            objectName: "ksReadyAccess"
            visible: ready.model && ready.model.showsAccess
            width: ready.width - 92
            wrapMode: Text.Wrap
            style: Kit.style({ size: 13 })
            text: ready.model ? ready.model.madeAccess : ""
        }
    }

    Column {
        width: parent.width
        spacing: 12
        KitFieldLabel { width: parent.width; label: "How they join" }
        KsStep {
            width: parent.width
            number: 1
            parts: [["In Kestrand, go to ", false], ["Settings", true], [" › ", false], ["Sources", true], [" › ", false],
                    ["Add a server", true], [", then choose ", false], ["KS Server", true], [".", false]]
        }
        KsStep {
            width: parent.width
            number: 2
            parts: [["Enter this server’s address:", false]]
            Rectangle {
                width: parent.width
                height: 40
                radius: 10
                color: "#121217"
                border.width: 1
                border.color: "#24222A"
                KsCodeText {
                    objectName: "ksReadyAddress"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 36
                    size: 13
                    weight: 450
                    spacing: 0
                    text: ready.model ? ready.model.address : ""
                }
                KsIconButton {
                    objectName: "ksReadyCopyAddress"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    size: 28
                    icon: ready.model && ready.model.addressCopied ? "check" : "copy"
                    label: ready.model && ready.model.addressCopied ? "Copied" : "Copy server address"
                    onTap: () => ready.model.copyAddress()
                }
            }
        }
        KsStep { width: parent.width; number: 3; parts: [["Enter the code above.", false]] }
    }
}
