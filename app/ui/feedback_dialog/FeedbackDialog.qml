import QtQuick
import Kestrand

// The feedback dialog's card: a message and an optional e-mail address sent to the crash-report
// service, the thanks after a send, and the error line with the support address after a failure.
// What is shown follows the model; closing is the model's closeRequested.
Rectangle {
    id: dialog

    required property FeedbackDialogModel model
    readonly property int contentWidth: 460
    readonly property int padding: 24

    objectName: "feedbackDialog"
    implicitWidth: contentWidth + 2 * padding
    implicitHeight: Math.min(column.implicitHeight + 2 * padding, maximumHeight)
    property real maximumHeight: 640
    radius: 16
    color: Fx.panel
    border.width: 1
    border.color: Fx.divider

    Component.onDestruction: model.dispose()

    Flickable {
        id: scroller
        objectName: "feedbackScroller"
        anchors.fill: parent
        anchors.margins: dialog.padding
        contentWidth: dialog.contentWidth
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            width: dialog.contentWidth
            spacing: 0

            FxText {
                objectName: "feedbackTitle"
                width: parent.width
                style: Fx.heading
                text: dialog.model.title
            }
            Item { width: 1; height: 14 }

            // The form.
            Column {
                objectName: "feedbackForm"
                visible: !dialog.model.sent
                width: parent.width
                spacing: 0

                FxText {
                    objectName: "feedbackExplanation"
                    width: parent.width
                    style: Fx.small
                    color: Fx.sub
                    wrapMode: Text.WordWrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.25
                    text: "Tell us what works, what does not, or what Kestrand should do next. Only what you write here is sent, with the app version, the kind of library you play from and your operating system. Folder paths, server addresses and tokens are taken out of it first."
                }
                Item { width: 1; height: 14 }

                Rectangle {
                    width: parent.width
                    // Six to ten lines of the body style.
                    readonly property real line: Fx.body.lineHeight
                    height: Math.max(6 * line, Math.min(10 * line, messageField.contentHeight)) + 20
                    radius: 10
                    color: Fx.raised
                    border.width: 1
                    border.color: messageField.activeFocus ? Fx.limeEdge : Fx.line
                    opacity: messageField.enabled ? 1 : 0.6

                    Flickable {
                        anchors.fill: parent
                        anchors.margins: 10
                        contentHeight: messageField.contentHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        TextEdit {
                            id: messageField
                            objectName: "messageField"
                            width: parent.width
                            font: Fx.body.font
                            color: Fx.text
                            selectionColor: Fx.accentSoft
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            enabled: !dialog.model.sending
                            focus: true
                            text: dialog.model.message
                            inputMethodHints: Qt.ImhNone
                            onTextChanged: {
                                if (text.length > 4000)
                                    text = text.substring(0, 4000)
                                if (dialog.model.message !== text)
                                    dialog.model.message = text
                            }
                            Component.onCompleted: forceActiveFocus()
                        }
                        FxText {
                            visible: messageField.text.length === 0
                            style: Fx.body
                            color: Fx.dim
                            text: "What is on your mind?"
                        }
                    }
                }
                Item { width: 1; height: 8 }

                Rectangle {
                    width: parent.width
                    height: 40
                    radius: 10
                    color: Fx.raised
                    border.width: 1
                    border.color: emailField.activeFocus ? Fx.limeEdge : Fx.line
                    opacity: emailField.enabled ? 1 : 0.6
                    TextInput {
                        id: emailField
                        objectName: "emailField"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        verticalAlignment: TextInput.AlignVCenter
                        font: Fx.body.font
                        color: Fx.text
                        selectionColor: Fx.accentSoft
                        clip: true
                        enabled: !dialog.model.sending
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        text: dialog.model.email
                        onTextChanged: if (dialog.model.email !== text) dialog.model.email = text
                        onAccepted: dialog.model.send()
                    }
                    FxText {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        visible: emailField.text.length === 0
                        style: Fx.body
                        color: Fx.dim
                        text: "Your email (optional, only if you want a reply)"
                    }
                }

                Item { width: 1; height: 10; visible: problemLine.visible }
                Text {
                    id: problemLine
                    objectName: "feedbackProblem"
                    visible: dialog.model.problemText !== ""
                    width: parent.width
                    font: Fx.small.font
                    color: Fx.warn
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    linkColor: Fx.warn
                    // The support address is the one link; the texts around it are the program's own.
                    text: dialog.model.problemText + "<a href=\"support\"><u>" + dialog.model.supportEmail + "</u></a>."
                    onLinkActivated: dialog.model.openSupportLink()
                    HoverHandler {
                        cursorShape: problemLine.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
                Item { width: 1; height: 20 }

                Row {
                    anchors.right: parent.right
                    spacing: 10
                    FxPill {
                        objectName: "cancelButton"
                        label: "Cancel"
                        action: dialog.model.sending ? null : () => dialog.model.cancel()
                    }
                    FxPill {
                        objectName: "sendButton"
                        label: dialog.model.sendLabel
                        primary: true
                        action: dialog.model.ready ? () => dialog.model.send() : null
                    }
                }
            }

            // After a successful send.
            Column {
                objectName: "feedbackThanks"
                visible: dialog.model.sent
                width: parent.width
                spacing: 20
                FxText {
                    width: parent.width
                    style: Fx.body
                    wrapMode: Text.WordWrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.25
                    text: "Thank you. Every message is read, and if you left an email you may hear back about it."
                }
                FxPill {
                    objectName: "doneButton"
                    anchors.right: parent.right
                    label: "Done"
                    primary: true
                    action: () => dialog.model.done()
                }
            }
        }
    }
}
