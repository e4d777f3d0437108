import QtQuick
import Kestrand

// The form of "Send feedback": a message and an optional e-mail address, sent through the
// operation the row gives; after a send, the thank-you with "Write another".
Item {
    id: panel

    property var sender: undefined

    objectName: "feedbackPanel"
    width: parent ? parent.width : 560
    implicitHeight: (feedback.sent ? thanks.implicitHeight : form.implicitHeight) + 40
    height: implicitHeight

    FeedbackPanelModel {
        id: feedback
        sender: panel.sender
    }
    Component.onDestruction: feedback.dispose()
    // The inputs write their own text as the user types, so the model's clearing is pushed back.
    Binding { target: messageInput; property: "text"; value: feedback.message }
    Binding { target: emailInput; property: "text"; value: feedback.email }

    Column {
        id: form
        visible: !feedback.sent
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 0

        FxText {
            style: Kit.style({ size: 12.5, weight: 550 })
            text: "Message"
        }
        Item { width: 1; height: 8 }
        KitInput {
            id: messageInput
            width: parent.width
            fieldName: "feedback.message"
            label: "Message"
            hint: "What is on your mind?"
            minLines: 6
            maxLines: 12
            maxLength: 4000
            inputEnabled: !feedback.sending
            onChanged: value => feedback.message = value
        }
        Item { width: 1; height: 16 }
        FxText {
            style: Kit.style({ size: 12.5, weight: 550 })
            text: "Your email"
        }
        Item { width: 1; height: 2 }
        FxText {
            width: parent.width
            style: Kit.descStyle
            wrapMode: Text.Wrap
            text: "Optional, only if you would like a reply."
        }
        Item { width: 1; height: 8 }
        KitInput {
            id: emailInput
            width: parent.width
            fieldName: "feedback.email"
            label: "Your email"
            hint: "you@example.com"
            inputEnabled: !feedback.sending
            onChanged: value => feedback.email = value
            onSubmitted: () => feedback.send()
        }
        Item { width: 1; height: 12; visible: errorLine.visible }
        Text {
            id: errorLine
            objectName: "feedback.error"
            visible: feedback.problemText !== ""
            width: parent.width
            font: Kit.descStyle.font
            color: Fx.warn
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            linkColor: Fx.warn
            // The support address is the one link; the texts around it are the program's own.
            text: feedback.problemText + "<a href=\"support\"><u>" + feedback.supportEmail + "</u></a>."
            onLinkActivated: feedback.openSupportLink()
            HoverHandler {
                cursorShape: errorLine.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
        Item { width: 1; height: 18 }
        Item {
            width: parent.width
            height: Math.max(footNote.implicitHeight, sendButton.height)
            FxText {
                id: footNote
                width: parent.width - sendButton.width - 20
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.descStyle
                wrapMode: Text.Wrap
                text: "Sent with the app version, the kind of library you play from and your system. Paths, server addresses and tokens are taken out first."
            }
            KitButton {
                id: sendButton
                objectName: "feedback.send"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: "primary"
                icon: "message"
                text: feedback.sendLabel
                onTap: feedback.ready ? () => feedback.send() : null
            }
        }
    }

    Column {
        id: thanks
        visible: feedback.sent
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 10

        KitIconTile {
            icon: "check"
            size: 40
        }
        FxText {
            objectName: "feedback.sent"
            style: Kit.style({ size: 15, weight: 600 })
            text: "Feedback sent"
        }
        FxText {
            width: parent.width
            style: Kit.descStyle
            wrapMode: Text.Wrap
            text: "Thank you. Every message is read, and if you left an email you may hear back about it."
        }
        Item { width: 1; height: 4 }
        KitButton {
            objectName: "feedbackWriteAnother"
            kind: "secondary"
            text: "Write another"
            onTap: () => feedback.writeAnother()
        }
    }
}
