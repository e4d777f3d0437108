import QtQuick
import Kestrand

// The metadata editor of one track, album or artist: the frame title with its close button, the
// header that follows what is typed, the details grid in a scrolling body and the footer with
// the change count (or the error), "Revert", "Close"/"Cancel" and "Save". Closes when a save
// says so, or on Close, Cancel or Escape (edits not yet saved are dropped).
QtObject {
    id: launcher

    property MetadataEditorModel model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }
    function close() {
        if (route && !(model && model.saving)) route.close(true)
    }

    readonly property Connections finishing: Connections {
        target: launcher.model
        function onFinished() { if (launcher.route) launcher.route.close(true) }
    }

    property Component dialog: Component {
        FxDialog {
            id: frame
            objectName: "metadataEditor"
            readonly property MetadataEditorModel model: launcher.model
            readonly property real contentWidth: Math.min(760, frame.windowWidth - 80) - 2 * frame.padding
            Accessible.name: model ? model.frameTitle : ""

            Column {
                id: content
                width: frame.contentWidth
                spacing: 14

                Item {
                    width: parent.width
                    height: 28
                    FxText {
                        objectName: "editFrameTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12, Fx.dim)
                        text: frame.model ? frame.model.frameTitle : ""
                    }
                    FxIconButton {
                        objectName: "editClose"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "x"
                        tooltip: "Close"
                        boxSize: 28
                        iconSize: 16
                        action: frame.model && !frame.model.saving ? () => launcher.close() : null
                    }
                }

                Column {
                    id: header
                    width: parent.width
                    spacing: 4
                    FxText {
                        objectName: "editHeaderTitle"
                        width: parent.width
                        style: Fx.heading
                        text: frame.model ? frame.model.headerTitle : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FxText {
                        objectName: "editHeaderSubtitle"
                        visible: text !== ""
                        width: parent.width
                        style: Fx.derive(Fx.row, 13.5, Fx.sub)
                        text: frame.model ? frame.model.headerSubtitle : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FxText {
                        objectName: "editHeaderMeta"
                        visible: text !== ""
                        width: parent.width
                        style: Fx.derive(Fx.row, 12, Fx.dim)
                        text: frame.model ? frame.model.headerMeta : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FxText {
                        objectName: "editAlbumNote"
                        visible: text !== ""
                        width: parent.width
                        style: Fx.derive(Fx.row, 12, Fx.accent)
                        text: frame.model ? frame.model.albumNote : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }

                Rectangle { width: parent.width; height: 1; color: Fx.divider }

                Flickable {
                    id: body
                    objectName: "editBody"
                    width: parent.width
                    height: Math.max(120, Math.min(details.height,
                        frame.windowHeight - 48 - 2 * frame.padding - header.height - footer.height - 28 - 5 * content.spacing - 2))
                    contentHeight: details.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: details
                        width: body.width
                        spacing: 18
                        Repeater {
                            model: frame.model ? frame.model.groups : []
                            delegate: Flow {
                                id: group
                                readonly property bool twoColumns: details.width >= 560 && !frame.model.stacked
                                readonly property real columnWidth: twoColumns ? (details.width - 28) / 2 : details.width
                                width: details.width
                                spacing: twoColumns ? 28 : 18
                                Repeater {
                                    model: modelData
                                    delegate: Column {
                                        width: group.columnWidth
                                        spacing: 10
                                        FxText {
                                            objectName: "editSection"
                                            visible: text !== ""
                                            style: Fx.derive(Fx.row, 11, Fx.dim)
                                            font.capitalization: Font.AllUppercase
                                            font.letterSpacing: 0.6
                                            text: modelData.title
                                        }
                                        Repeater {
                                            model: modelData.rows
                                            delegate: Loader {
                                                width: group.columnWidth
                                                readonly property var entry: modelData
                                                sourceComponent: entry.kind === "rating" ? ratingRow
                                                               : entry.kind === "compilation" ? compilationRow : fieldRow
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        MetadataEditorField {
                            visible: frame.model && frame.model.wide.key !== undefined
                            width: details.width
                            model: frame.model
                            entry: frame.model ? frame.model.wide : ({})
                        }
                    }
                }

                Rectangle { width: parent.width; height: 1; color: Fx.divider }

                Item {
                    id: footer
                    width: parent.width
                    height: 36
                    Row {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - buttons.width - 16
                        spacing: 10
                        FxText {
                            objectName: "editError"
                            visible: text !== ""
                            width: parent.width
                            anchors.verticalCenter: parent.verticalCenter
                            style: Fx.derive(Fx.row, 12.5, Fx.warn)
                            text: frame.model ? frame.model.error : ""
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        FxText {
                            objectName: "editCount"
                            visible: frame.model && frame.model.error === "" && text !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            style: Fx.derive(Fx.row, 12.5, Fx.sub)
                            text: frame.model ? frame.model.countText : ""
                        }
                        FxPill {
                            objectName: "editRevert"
                            visible: frame.model && frame.model.error === "" && frame.model.changeCount > 0
                            anchors.verticalCenter: parent.verticalCenter
                            height: 28
                            compact: true
                            label: "Revert"
                            action: frame.model && !frame.model.saving ? () => frame.model.revertAll() : null
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        FxPill {
                            objectName: "editCancel"
                            height: 36
                            label: frame.model ? frame.model.closeLabel : "Close"
                            action: frame.model && !frame.model.saving ? () => launcher.close() : null
                        }
                        FxPill {
                            objectName: "editSave"
                            height: 36
                            primary: true
                            label: frame.model ? frame.model.saveLabel : "Save"
                            action: frame.model && frame.model.canSave ? () => frame.model.save() : null
                        }
                    }
                }
            }

            Component {
                id: fieldRow
                MetadataEditorField { model: frame.model; entry: parent ? parent.entry : ({}) }
            }
            Component {
                id: ratingRow
                Column {
                    spacing: 6
                    FxText {
                        style: Fx.derive(Fx.row, 11.5, frame.model && frame.model.ratingChanged ? Fx.accent : Fx.sub)
                        text: "Rating"
                    }
                    StarRating {
                        objectName: "editRating"
                        size: 16
                        showEmpty: true
                        alignLeft: true
                        value: frame.model ? frame.model.rating : 0
                        rate: (value) => frame.model.setRating(value)
                    }
                }
            }
            Component {
                id: compilationRow
                Column {
                    spacing: 6
                    FxText { style: Fx.derive(Fx.row, 11.5, Fx.sub); text: "Compilation" }
                    Row {
                        spacing: 8
                        FxCheckBox {
                            objectName: "editCompilation"
                            anchors.verticalCenter: parent.verticalCenter
                            checked: frame.model ? frame.model.compilation : false
                            action: () => frame.model.setCompilation(!frame.model.compilation)
                        }
                        FxText {
                            anchors.verticalCenter: parent.verticalCenter
                            style: Fx.derive(Fx.row, 13, Fx.text)
                            text: "Various artists"
                        }
                    }
                }
            }
        }
    }
}
