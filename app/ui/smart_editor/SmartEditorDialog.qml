import QtQuick
import Kestrand

// The smart-playlist editor: the header, the form (name, rules, match all or any, order and
// length) beside the live preview, and the footer with the storage note (or the error),
// "Cancel" and the primary button. Closes on a save that succeeded, on Close, Cancel or a click
// outside; nothing is kept then.
QtObject {
    id: launcher

    property SmartEditorModel model: null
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
            objectName: "smartEditor"
            readonly property SmartEditorModel model: launcher.model
            readonly property bool busy: model ? model.saving : false
            readonly property real contentWidth: Math.min(880, frame.windowWidth - 80) - 2 * frame.padding
            Accessible.name: model ? model.title : ""

            Column {
                id: content
                width: frame.contentWidth
                spacing: 16

                Item {
                    width: parent.width
                    height: 44
                    Rectangle {
                        id: tile
                        width: 40
                        height: 40
                        radius: 11
                        color: Fx.accentSoft
                        FxIcon {
                            anchors.centerIn: parent
                            width: 20; height: 20; size: 20
                            icon: "sparkle"
                            color: Fx.accent
                        }
                    }
                    Column {
                        anchors.left: tile.right
                        anchors.leftMargin: 14
                        anchors.right: close.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        FxText {
                            objectName: "smart.title"
                            style: Fx.heading
                            text: frame.model ? frame.model.title : ""
                        }
                        FxText {
                            width: parent.width
                            style: Fx.derive(Fx.row, 12.5, Fx.sub)
                            text: frame.model ? frame.model.subtitle : ""
                            elide: Text.ElideRight
                        }
                    }
                    FxIconButton {
                        id: close
                        objectName: "smart.close"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "x"
                        tooltip: "Close"
                        boxSize: 28
                        iconSize: 16
                        action: !frame.busy ? () => launcher.close() : null
                    }
                }

                Rectangle { width: parent.width; height: 1; color: Fx.divider }

                Row {
                    id: body
                    width: parent.width
                    height: Math.max(440, Math.min(form.height,
                        frame.windowHeight - 48 - 2 * frame.padding - 44 - 56 - 4 * content.spacing - 2))

                    Flickable {
                        id: scroller
                        objectName: "smart.form"
                        width: body.width - 292
                        height: body.height
                        contentHeight: form.height
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds

                        Column {
                            id: form
                            width: scroller.width - 24
                            spacing: 18
                            bottomPadding: 8

                            Column {
                                width: parent.width
                                spacing: 6
                                FxText { style: Fx.derive(Fx.row, 11.5, Fx.sub); text: "Name" }
                                SmartInput {
                                    id: nameBox
                                    width: parent.width
                                    inputName: "smart.name"
                                    text: frame.model ? frame.model.name : ""
                                    hint: frame.model ? frame.model.nameHint : ""
                                    edited: (text) => frame.model.name = text
                                    // After the route took the focus for itself.
                                    Component.onCompleted: if (frame.model && frame.model.isNew) Qt.callLater(() => nameBox.input.forceActiveFocus())
                                }
                                FxText {
                                    style: Fx.derive(Fx.row, 11.5, Fx.dim)
                                    text: "Leave it blank to name it after the rules."
                                }
                            }

                            Item {
                                width: parent.width
                                height: Math.max(ruleTitles.height, match.height)
                                Column {
                                    id: ruleTitles
                                    anchors.left: parent.left
                                    anchors.right: match.left
                                    anchors.rightMargin: 12
                                    spacing: 2
                                    FxText { style: Fx.derive(Fx.row, 13.5, Fx.text, 500); text: "Rules" }
                                    FxText {
                                        objectName: "smart.matchNote"
                                        width: parent.width
                                        style: Fx.derive(Fx.row, 12, Fx.dim)
                                        text: frame.model ? frame.model.matchNote : ""
                                        elide: Text.ElideRight
                                    }
                                }
                                Row {
                                    id: match
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    FxText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        style: Fx.derive(Fx.row, 12, Fx.sub)
                                        text: "Match"
                                    }
                                    SmartSeg {
                                        objectName: "smart.match"
                                        labels: ["All rules", "Any rule"]
                                        selected: frame.model && frame.model.any ? 1 : 0
                                        choose: (index) => frame.model.chooseAny(index === 1)
                                    }
                                }
                            }

                            Rectangle {
                                objectName: "smart.rules"
                                width: parent.width
                                height: ruleLines.height + 24
                                radius: 12
                                color: "transparent"
                                border.width: 1
                                border.color: Fx.line
                                Column {
                                    id: ruleLines
                                    x: 12
                                    y: 12
                                    width: parent.width - 24
                                    spacing: 8
                                    Repeater {
                                        model: frame.model ? frame.model.rows : []
                                        delegate: Item {
                                            id: line
                                            required property var modelData
                                            required property int index
                                            readonly property bool removable: frame.model && frame.model.rows.length > 1
                                            readonly property real share: (width - (removable ? 36 : 0) - 16) / 30
                                            objectName: "smart.rule"
                                            width: ruleLines.width
                                            height: 40
                                            SmartDrop {
                                                id: fieldDrop
                                                objectName: "smart.field"
                                                width: line.share * 9
                                                label: line.modelData.field
                                                choices: () => frame.model.fieldChoices(line.index)
                                                choose: (choice) => frame.model.chooseField(line.index, choice)
                                            }
                                            SmartDrop {
                                                id: opDrop
                                                objectName: "smart.op"
                                                anchors.left: fieldDrop.right
                                                anchors.leftMargin: 8
                                                width: line.share * 9
                                                label: line.modelData.op
                                                choices: () => frame.model.opChoices(line.index)
                                                choose: (choice) => frame.model.chooseOp(line.index, choice)
                                            }
                                            SmartInput {
                                                id: valueBox
                                                objectName: "smart.valueBox"
                                                visible: line.modelData.valueShown
                                                anchors.left: opDrop.right
                                                anchors.leftMargin: 8
                                                width: line.share * 12
                                                inRow: true
                                                inputName: "smart.value"
                                                text: line.modelData.value
                                                hint: line.modelData.hint
                                                suffix: line.modelData.unit
                                                numbers: line.modelData.number
                                                edited: (text) => {
                                                    frame.model.setValue(line.index, text)
                                                    if (genres) genres.type(text)
                                                }
                                                readonly property SmartGenreList genres: line.modelData.genre ? genreList : null
                                                keyFilter: (key) => genres ? genres.key(key) : false
                                                focusMoved: (focused) => { if (genres) genres.focusChanged(focused) }
                                                SmartGenreList {
                                                    id: genreList
                                                    suggestions: frame.model ? frame.model.knownGenres : []
                                                    Component.onCompleted: type(line.modelData.value)
                                                    onPicked: (text) => {
                                                        valueBox.input.text = text
                                                        valueBox.input.cursorPosition = text.length
                                                        frame.model.pickValue(line.index, text)
                                                    }
                                                }
                                                FxSuggestions {
                                                    field: valueBox
                                                    model: valueBox.genres
                                                    inputFocused: valueBox.genres !== null && valueBox.input.activeFocus
                                                }
                                            }
                                            FxIconButton {
                                                objectName: "smart.remove"
                                                visible: line.removable
                                                anchors.right: parent.right
                                                anchors.verticalCenter: parent.verticalCenter
                                                icon: "x"
                                                tooltip: "Remove rule"
                                                boxSize: 28
                                                iconSize: 14
                                                action: () => frame.model.removeRule(line.index)
                                            }
                                        }
                                    }
                                    Item {
                                        id: addRule
                                        objectName: "smart.addRule"
                                        width: addLabel.width + 36
                                        height: 32
                                        DashedBorder {
                                            anchors.fill: parent
                                            radius: height / 2
                                            dash: 4
                                            gap: 3
                                            color: addTap.containsMouse ? Fx.sub : Fx.line
                                        }
                                        Row {
                                            id: addLabel
                                            anchors.centerIn: parent
                                            spacing: 6
                                            FxIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: 13; height: 13; size: 13
                                                icon: "plus"
                                                color: addTap.containsMouse ? Fx.text : Fx.sub
                                            }
                                            FxText {
                                                anchors.verticalCenter: parent.verticalCenter
                                                style: Fx.derive(Fx.row, 12.5, addTap.containsMouse ? Fx.text : Fx.sub)
                                                text: "Add rule"
                                            }
                                        }
                                        MouseArea {
                                            id: addTap
                                            anchors.fill: parent
                                            hoverEnabled: true
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: frame.model.addRule()
                                        }
                                    }
                                }
                            }

                            Row {
                                width: parent.width
                                spacing: 12
                                Column {
                                    width: (parent.width - 12) / 2
                                    spacing: 6
                                    FxText { style: Fx.derive(Fx.row, 11.5, Fx.sub); text: "Order" }
                                    SmartDrop {
                                        objectName: "smart.sort"
                                        width: parent.width
                                        label: frame.model ? frame.model.sortLabel : ""
                                        choices: () => frame.model.sortChoices()
                                        choose: (choice) => frame.model.chooseSort(choice)
                                    }
                                }
                                Column {
                                    width: (parent.width - 12) / 2
                                    spacing: 6
                                    FxText { style: Fx.derive(Fx.row, 11.5, Fx.sub); text: "Length" }
                                    SmartInput {
                                        width: parent.width
                                        inputName: "smart.limit"
                                        text: frame.model ? frame.model.limitText : ""
                                        hint: "No limit"
                                        suffix: "tracks max"
                                        numbers: true
                                        edited: (text) => frame.model.limitText = text
                                    }
                                }
                            }
                        }
                    }

                    Rectangle { width: 1; height: body.height; color: Fx.divider }

                    SmartPreviewColumn {
                        objectName: "smart.preview"
                        width: 291
                        height: body.height
                        model: frame.model
                    }
                }

                Rectangle { width: parent.width; height: 1; color: Fx.divider }

                Item {
                    width: parent.width
                    height: 40
                    readonly property bool warning: frame.model !== null && frame.model.error !== ""
                    FxIcon {
                        id: infoGlyph
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15; height: 15; size: 15
                        icon: parent.warning ? "warning" : "info"
                        color: parent.warning ? Fx.warn : Fx.dim
                    }
                    FxText {
                        objectName: "smart.footer"
                        anchors.left: infoGlyph.right
                        anchors.leftMargin: 8
                        anchors.right: buttons.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12, parent.warning ? Fx.warn : Fx.dim)
                        text: frame.model ? frame.model.footerText : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        FxPill {
                            objectName: "smart.cancel"
                            height: 36
                            label: "Cancel"
                            action: !frame.busy ? () => launcher.close() : null
                        }
                        FxPill {
                            objectName: "smart.save"
                            height: 36
                            primary: true
                            label: frame.model ? frame.model.saveLabel : ""
                            action: !frame.busy ? () => frame.model.save() : null
                        }
                    }
                }
            }
        }
    }
}
