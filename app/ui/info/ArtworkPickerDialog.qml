import QtQuick
import Kestrand

// Finds a picture online: the header with its close button, the off notice or the fields with
// Search/Stop, the offers as tiles (a "Searching…" tile while services still answer) or the
// result's message, and the footer with the credit or the download error, "Cancel" and "Use this
// image". Closes with true once the picture is downloaded, nothing otherwise.
QtObject {
    id: launcher

    property ArtworkPickerModel model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }
    function close() {
        if (route) route.close(undefined)
    }

    readonly property Connections finishing: Connections {
        target: launcher.model
        function onFinished() { if (launcher.route) launcher.route.close(true) }
    }

    property Component dialog: Component {
        FxDialog {
            id: frame
            objectName: "artworkPicker"
            readonly property ArtworkPickerModel model: launcher.model
            readonly property real contentWidth: Math.min(720, frame.windowWidth - 80) - 2 * frame.padding
            readonly property real bodyHeight: Math.min(680, frame.windowHeight - 48) - 2 * frame.padding
                                               - header.height - footer.height - 2 * content.spacing
            Accessible.name: model ? model.title : ""

            Column {
                id: content
                width: frame.contentWidth
                spacing: 16

                Item {
                    id: header
                    width: parent.width
                    height: Math.max(titles.height, 28)
                    Column {
                        id: titles
                        width: parent.width - 40
                        spacing: 2
                        FxText {
                            objectName: "pickerTitle"
                            style: Fx.heading
                            text: frame.model ? frame.model.title : ""
                        }
                        FxText {
                            objectName: "pickerSubtitle"
                            width: parent.width
                            style: Fx.derive(Fx.row, 12.5, Fx.sub)
                            textFormat: Text.PlainText
                            text: frame.model ? frame.model.subtitle : ""
                            elide: Text.ElideRight
                        }
                    }
                    FxIconButton {
                        objectName: "pickerClose"
                        anchors.right: parent.right
                        icon: "x"
                        tooltip: "Close"
                        boxSize: 28
                        iconSize: 16
                        action: () => launcher.close()
                    }
                }

                Flickable {
                    id: body
                    objectName: "pickerBody"
                    width: parent.width
                    height: Math.max(120, Math.min(frame.bodyHeight, bodyContent.height))
                    contentHeight: bodyContent.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: bodyContent
                        width: body.width
                        spacing: 16
                        // Keeps the last box's bottom border inside the clip.
                        bottomPadding: 2

                        // Online search is off: what it sends, and the way to turn it on.
                        Rectangle {
                            objectName: "pickerOff"
                            visible: frame.model && !frame.model.online
                            width: parent.width
                            height: visible ? offColumn.height + 32 : 0
                            radius: 12
                            color: Fx.raised
                            border.width: 1
                            border.color: Fx.line
                            Column {
                                id: offColumn
                                x: 16; y: 16
                                width: parent.width - 32
                                spacing: 10
                                Row {
                                    spacing: 8
                                    FxIcon { width: 18; height: 18; size: 18; icon: "cloud"; color: Fx.sub }
                                    FxText { style: Fx.derive(Fx.row, 13.5, Fx.text, 600); text: "Online search is off" }
                                }
                                FxText {
                                    objectName: "pickerOffHelp"
                                    width: parent.width
                                    style: Fx.derive(Fx.row, 12.5, Fx.sub)
                                    wrapMode: Text.Wrap
                                    text: frame.model ? frame.model.offHelp : ""
                                }
                                FxText {
                                    width: parent.width
                                    style: Fx.derive(Fx.row, 12.5, Fx.dim)
                                    wrapMode: Text.Wrap
                                    text: "You can turn it off again in Settings, Privacy."
                                }
                                FxPill {
                                    objectName: "pickerTurnOn"
                                    primary: true
                                    label: "Turn on and search"
                                    action: () => frame.model.turnOn()
                                }
                            }
                        }

                        FxText {
                            objectName: "pickerReason"
                            visible: frame.model && frame.model.online && text !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            style: Fx.derive(Fx.row, 13, Fx.sub)
                            wrapMode: Text.Wrap
                            text: frame.model ? frame.model.backgroundReason : ""
                        }

                        Row {
                            id: fields
                            visible: frame.model && frame.model.online && frame.model.backgroundReason === ""
                            width: parent.width
                            spacing: 10
                            readonly property int count: frame.model && frame.model.forAlbum ? 2 : 1
                            readonly property real fieldWidth: (width - searchPlace.width - spacing * count) / count
                            Repeater {
                                model: fields.count
                                Column {
                                    readonly property bool albumField: index === 1
                                    width: fields.fieldWidth
                                    spacing: 4
                                    FxText {
                                        style: Fx.derive(Fx.row, 11.5, Fx.sub)
                                        text: albumField ? "Album" : "Artist"
                                    }
                                    Rectangle {
                                        width: parent.width
                                        height: 32
                                        radius: 8
                                        color: Fx.raised
                                        border.width: 1
                                        border.color: input.activeFocus ? Fx.accent : Fx.line
                                        TextInput {
                                            id: input
                                            objectName: albumField ? "pickerAlbum" : "pickerArtist"
                                            x: 10
                                            width: parent.width - 20
                                            anchors.verticalCenter: parent.verticalCenter
                                            clip: true
                                            color: Fx.text
                                            font: Fx.row.font
                                            selectionColor: Fx.accentSoft
                                            selectByMouse: true
                                            activeFocusOnTab: true
                                            text: frame.model ? (albumField ? frame.model.album : frame.model.artist) : ""
                                            onTextChanged: {
                                                if (!frame.model) return
                                                if (albumField) frame.model.album = text
                                                else frame.model.artist = text
                                            }
                                            onAccepted: frame.model.search()
                                            Component.onCompleted: cursorPosition = 0
                                        }
                                    }
                                }
                            }
                            // Search and Stop share one place; the hidden one keeps its size.
                            Item {
                                id: searchPlace
                                width: Math.max(searchButton.implicitWidth, stopButton.implicitWidth)
                                height: 32
                                anchors.bottom: parent.bottom
                                FxPill {
                                    id: searchButton
                                    objectName: "pickerSearch"
                                    anchors.fill: parent
                                    visible: frame.model && !frame.model.running
                                    icon: "search"
                                    label: "Search"
                                    action: frame.model && frame.model.canSearch ? () => frame.model.search() : null
                                }
                                FxPill {
                                    id: stopButton
                                    objectName: "pickerStop"
                                    anchors.fill: parent
                                    visible: frame.model && frame.model.running
                                    icon: "stop"
                                    label: "Stop"
                                    action: () => frame.model.stop()
                                }
                            }
                        }

                        // The result's message when nothing was found.
                        Column {
                            objectName: "pickerMessageBox"
                            visible: fields.visible && frame.model.message !== ""
                            width: parent.width
                            spacing: 12
                            topPadding: 24
                            bottomPadding: 24
                            FxText {
                                objectName: "pickerMessage"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                style: Fx.derive(Fx.row, 13, Fx.sub)
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: frame.model ? frame.model.message : ""
                            }
                            FxPill {
                                objectName: "pickerRetry"
                                visible: frame.model && frame.model.offersRetry
                                anchors.horizontalCenter: parent.horizontalCenter
                                icon: "refresh"
                                label: "Try again"
                                action: () => frame.model.search()
                            }
                        }

                        Flow {
                            id: grid
                            objectName: "pickerGrid"
                            visible: fields.visible && frame.model.started && frame.model.message === ""
                            width: parent.width
                            spacing: 14
                            Repeater {
                                model: frame.model ? frame.model.tiles : []
                                Item {
                                    id: tile
                                    objectName: "pickerTile_" + index
                                    readonly property bool chosen: modelData.chosen
                                    width: frame.model.tileWidth
                                    height: tileColumn.height + 16
                                    Accessible.role: Accessible.Button
                                    Accessible.name: modelData.accessible
                                    Accessible.selectable: true
                                    Accessible.selected: chosen
                                    Hover { id: tileHover }
                                    Column {
                                        id: tileColumn
                                        width: parent.width
                                        spacing: 4
                                        Rectangle {
                                            width: parent.width
                                            height: 146
                                            radius: 10
                                            color: "transparent"
                                            border.width: 2
                                            border.color: tile.chosen ? Fx.accent : (tileHover.hovered ? "#8A8A92" : "#3A3A42")
                                            Behavior on border.color { ColorAnimation { duration: 120 } }
                                            Rectangle {
                                                id: pictureBox
                                                anchors.fill: parent
                                                anchors.margins: 4
                                                radius: 7
                                                color: "#1C1C22"
                                                clip: true
                                                Image {
                                                    id: thumb
                                                    objectName: "pickerThumb"
                                                    anchors.fill: parent
                                                    source: modelData.thumb
                                                    sourceSize.width: frame.model.thumbWidth
                                                    fillMode: Image.PreserveAspectCrop
                                                    asynchronous: true
                                                    cache: true
                                                }
                                                FxIcon {
                                                    visible: thumb.status === Image.Error
                                                    anchors.centerIn: parent
                                                    width: 22; height: 22; size: 22
                                                    icon: "image"
                                                    color: Fx.dim
                                                }
                                            }
                                        }
                                        Item {
                                            width: parent.width
                                            height: providerText.height
                                            FxText {
                                                id: providerText
                                                objectName: "pickerProvider"
                                                width: parent.width - sizeText.width - 6
                                                style: Fx.derive(Fx.row, 11.5, tile.chosen ? Fx.accentSoft : Fx.text, 600)
                                                textFormat: Text.PlainText
                                                text: modelData.provider
                                                elide: Text.ElideRight
                                            }
                                            FxText {
                                                id: sizeText
                                                objectName: "pickerSize"
                                                anchors.right: parent.right
                                                style: Fx.monoAt(10.5, Fx.dim)
                                                text: modelData.size
                                            }
                                        }
                                        FxText {
                                            objectName: "pickerDetail"
                                            visible: text !== ""
                                            width: parent.width
                                            style: Fx.derive(Fx.row, 11.5, Fx.sub)
                                            textFormat: Text.PlainText
                                            text: modelData.detail
                                            elide: Text.ElideRight
                                        }
                                        FxText {
                                            objectName: "pickerCredit"
                                            visible: text !== ""
                                            width: parent.width
                                            style: Fx.derive(Fx.row, 11, Fx.dim)
                                            textFormat: Text.PlainText
                                            text: modelData.credit
                                            elide: Text.ElideRight
                                            FxTip { message: modelData.credit; side: "bottom" }
                                        }
                                    }
                                    Tap { action: frame.model && !frame.model.downloading ? () => frame.model.choose(index) : null }
                                }
                            }
                            Item {
                                objectName: "pickerSearching"
                                visible: frame.model && frame.model.showsSearching
                                width: frame.model ? frame.model.tileWidth : 146
                                height: searchingColumn.height
                                Column {
                                    id: searchingColumn
                                    width: parent.width
                                    spacing: 4
                                    Rectangle {
                                        width: parent.width
                                        height: 146
                                        radius: 10
                                        color: "transparent"
                                        border.width: 2
                                        border.color: "#3A3A42"
                                        FxSpinner { anchors.centerIn: parent; size: 18 }
                                    }
                                    FxText {
                                        style: Fx.derive(Fx.row, 11.5, Fx.text, 600)
                                        text: "Searching…"
                                    }
                                    FxText {
                                        objectName: "pickerSearchingNames"
                                        width: parent.width
                                        style: Fx.derive(Fx.row, 11.5, Fx.sub)
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        text: frame.model ? frame.model.searchingNames : ""
                                    }
                                }
                            }
                        }
                    }
                }

                Item {
                    id: footer
                    width: parent.width
                    height: Math.max(footerText.height, buttons.height)
                    FxText {
                        id: footerText
                        objectName: "pickerFooter"
                        width: parent.width - buttons.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12, frame.model && frame.model.footerIsError ? Fx.warn : Fx.sub)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: frame.model ? frame.model.footerText : ""
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        spacing: 8
                        FxPill {
                            objectName: "pickerCancel"
                            label: "Cancel"
                            action: frame.model && !frame.model.downloading ? () => launcher.close() : null
                        }
                        FxPill {
                            objectName: "pickerUse"
                            primary: true
                            label: frame.model ? frame.model.useLabel : "Use this image"
                            action: frame.model && frame.model.canUse ? () => frame.model.use() : null
                        }
                    }
                }
            }
        }
    }
}
