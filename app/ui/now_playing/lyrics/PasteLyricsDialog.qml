import QtQuick
import QtQuick.Controls
import Kestrand

// "Paste lyrics": where they will be kept, a field for the words (a time such as [01:23.45]
// before a line makes them synced), a preview of the first lines as the panel will show them,
// and "Cancel" and "Save". A press outside does not close it; Escape runs Cancel, which asks
// before throwing away what was pasted. Closes with true once saved.
QtObject {
    id: launcher

    property var model: null // PasteLyricsModel
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog, { barrierDismissible: false })
        return route
    }

    property Connections closing: Connections {
        target: launcher.model
        function onCloseRequested(saved) { if (launcher.route) launcher.route.close(saved) }
    }

    property Component dialog: Component {
        FxDialog {
            id: frame
            objectName: "pasteLyricsDialog"

            Keys.onEscapePressed: launcher.model.cancel()

            Flickable {
                id: scroller
                width: 460
                height: Math.min(contentHeight, frame.windowHeight - 48 - 2 * frame.padding)
                contentWidth: width
                contentHeight: column.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { width: 4; policy: ScrollBar.AsNeeded }

                Column {
                    id: column
                    width: scroller.width
                    spacing: 12

                    FxText {
                        objectName: "pasteTitle"
                        width: parent.width
                        style: Fx.heading
                        text: "Paste lyrics"
                    }
                    FxText {
                        objectName: "paste.where"
                        width: parent.width
                        style: Fx.derive(Fx.small, 0, Fx.sub)
                        text: launcher.model.where
                        wrapMode: Text.Wrap
                    }

                    Rectangle {
                        id: field
                        objectName: "pasteField"
                        readonly property real lineHeight: Fx.row.lineHeight
                        width: parent.width
                        height: Math.max(8, Math.min(12, input.lineCount)) * lineHeight + 20
                        radius: 10
                        color: Fx.raised
                        border.width: 1
                        border.color: input.activeFocus ? Fx.accent : Fx.line
                        opacity: launcher.model.saving ? 0.6 : 1

                        Flickable {
                            id: fieldScroll
                            x: 12
                            y: 10
                            width: parent.width - 24
                            height: parent.height - 20
                            contentWidth: width
                            contentHeight: input.contentHeight
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            function ensureVisible(r) {
                                if (contentY >= r.y) contentY = r.y
                                else if (contentY + height <= r.y + r.height) contentY = r.y + r.height - height
                            }

                            TextEdit {
                                id: input
                                objectName: "paste.text"
                                width: fieldScroll.width
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                color: Fx.text
                                font: Fx.row.font
                                selectionColor: Fx.accentSoft
                                selectByMouse: true
                                enabled: !launcher.model.saving
                                focus: true
                                Component.onCompleted: Qt.callLater(() => input.forceActiveFocus())
                                onCursorRectangleChanged: fieldScroll.ensureVisible(cursorRectangle)
                                onTextChanged: {
                                    // Input stops at the limit: what lies past it is cut off.
                                    if (length > launcher.model.limit) {
                                        remove(launcher.model.limit, length)
                                        return
                                    }
                                    launcher.model.text = text
                                }
                                Keys.onEscapePressed: launcher.model.cancel()
                            }
                            FxText {
                                objectName: "pasteHint"
                                width: fieldScroll.width
                                visible: input.length === 0
                                style: Fx.derive(Fx.row, 0, Fx.dim)
                                text: "Paste the lyrics here. A time before a line, like [01:23.45], makes them synced."
                                wrapMode: Text.Wrap
                                verticalAlignment: Text.AlignTop
                            }
                        }
                    }

                    FxText {
                        objectName: "paste.limit"
                        visible: launcher.model.atLimit
                        width: parent.width
                        style: Fx.derive(Fx.small, 0, Fx.warn)
                        text: "This is as much as fits. Anything past it was left out."
                        wrapMode: Text.Wrap
                    }

                    Column {
                        objectName: "paste.preview"
                        width: parent.width
                        spacing: 8
                        readonly property var shown: launcher.model.preview

                        Row {
                            spacing: 8
                            FxText {
                                style: Fx.derive(Fx.small, 0, Fx.sub, 600)
                                text: "Preview"
                            }
                            FxText {
                                objectName: "paste.kind"
                                visible: text !== ""
                                style: Fx.derive(Fx.small, 0, parent.parent.shown.kind === "Synced" ? Fx.accent : Fx.dim, 700)
                                text: parent.parent.shown.kind
                            }
                        }

                        Rectangle {
                            width: parent.width
                            height: previewLines.implicitHeight + 24
                            radius: 8
                            color: "transparent"
                            border.width: 1
                            border.color: Fx.line

                            Column {
                                id: previewLines
                                x: 12
                                y: 12
                                width: parent.width - 24
                                spacing: 4
                                readonly property var shown: parent.parent.shown

                                FxText {
                                    objectName: "pasteNote"
                                    visible: previewLines.shown.note !== ""
                                    width: parent.width
                                    style: Fx.derive(Fx.row, 0, previewLines.shown.noteWarns ? Fx.warn : Fx.dim)
                                    text: previewLines.shown.note
                                    wrapMode: Text.Wrap
                                }
                                Repeater {
                                    model: previewLines.shown.lines
                                    Item {
                                        width: previewLines.width
                                        height: modelData.kind === "gap" ? 12 : lineText.implicitHeight
                                        FxText {
                                            id: lineText
                                            objectName: "pastePreviewLine"
                                            visible: modelData.kind !== "gap"
                                            width: parent.width
                                            style: Fx.derive(Fx.row, 0, modelData.kind === "dots" ? Fx.dim : Fx.text)
                                            text: modelData.kind === "dots" ? "• • •" : modelData.text
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                                FxText {
                                    objectName: "pasteMore"
                                    visible: text !== ""
                                    style: Fx.derive(Fx.row, 0, Fx.dim)
                                    text: previewLines.shown.more
                                }
                            }
                        }
                    }

                    FxText {
                        objectName: "paste.error"
                        visible: text !== ""
                        width: parent.width
                        style: Fx.derive(Fx.small, 0, Fx.warn)
                        text: launcher.model.error
                        wrapMode: Text.Wrap
                    }

                    Item {
                        width: parent.width
                        height: buttons.height + 4
                        Row {
                            id: buttons
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            spacing: 8
                            FxPill {
                                objectName: "pasteCancel"
                                height: 36
                                label: "Cancel"
                                action: launcher.model.saving ? null : () => launcher.model.cancel()
                            }
                            FxPill {
                                objectName: "paste.save"
                                height: 36
                                primary: true
                                label: launcher.model.saveLabel
                                action: launcher.model.canSave ? () => launcher.model.save() : null
                            }
                        }
                    }
                }
            }
        }
    }
}
