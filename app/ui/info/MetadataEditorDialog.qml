import QtQuick
import QtQuick.Dialogs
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
                    FxPill {
                        objectName: "editFindBackground"
                        visible: frame.model && frame.model.editsBackground && frame.model.findsOnline
                        anchors.right: closeButton.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        compact: true
                        icon: "search"
                        label: "Find online…"
                        action: frame.model && !frame.model.saving && !frame.model.backgroundBusy ? () => frame.model.findBackground() : null
                    }
                    FxIconButton {
                        id: closeButton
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

                Item {
                    id: header
                    readonly property bool artist: frame.model && frame.model.stacked
                    width: parent.width
                    height: artist ? 216 : 112

                    // An artist's banner: the background strip, the round photo over its edge.
                    Rectangle {
                        id: strip
                        visible: header.artist
                        width: parent.width
                        height: 148
                        radius: 9
                        color: Fx.raised
                        ArtworkWell {
                            objectName: "backgroundWell"
                            anchors.fill: parent
                            visible: frame.model && frame.model.editsBackground
                            address: frame.model ? frame.model.backgroundAddress : ""
                            busy: frame.model ? frame.model.backgroundBusy : false
                            radius: 9
                            noun: "background"
                            label: "Background image"
                            glyph: "image"
                            removeBelow: true
                            pick: frame.model && !frame.model.saving ? () => chooser.choose(false) : null
                            drop: frame.model && !frame.model.saving ? (url) => frame.model.useBackgroundFile(url) : null
                            remove: frame.model && frame.model.canRemoveBackground ? () => frame.model.removeBackground() : null
                        }
                    }

                    ArtworkWell {
                        id: headerArt
                        objectName: "headerArt"
                        x: header.artist ? 20 : 0
                        y: header.artist ? header.height - height : 0
                        width: 112
                        height: 112
                        round: header.artist
                        radius: 8
                        noun: "photo"
                        label: header.artist ? "Add photo" : ""
                        glyph: header.artist ? "person" : "disc"
                        address: frame.model ? frame.model.artAddress : ""
                        busy: frame.model ? frame.model.artBusy : false
                        pick: header.artist && frame.model && frame.model.canSetArt ? () => chooser.choose(true) : null
                        drop: header.artist && frame.model && frame.model.canSetArt ? (url) => frame.model.useArtFile(url) : null
                        remove: header.artist && frame.model && frame.model.canRemoveArt ? () => frame.model.removeArt() : null
                    }
                    FxIconButton {
                        objectName: "editFindPhoto"
                        visible: header.artist && frame.model && frame.model.canSetArt && frame.model.findsOnline
                        x: headerArt.x + headerArt.width - width + 2
                        y: headerArt.y + headerArt.height - height + 2
                        icon: "search"
                        tooltip: "Find photo online…"
                        boxSize: 28
                        iconSize: 14
                        filled: true
                        action: frame.model && !frame.model.saving && !frame.model.artBusy ? () => frame.model.findArt() : null
                    }
                    FxIconButton {
                        objectName: "editChangeArtwork"
                        visible: !header.artist && frame.model && !frame.model.saving
                        x: headerArt.x + headerArt.width - width - 6
                        y: headerArt.y + headerArt.height - height - 6
                        icon: "pencil"
                        tooltip: "Change artwork"
                        boxSize: 28
                        iconSize: 14
                        filled: true
                        action: frame.model ? () => frame.model.goTo(frame.model.pages.indexOf("Artwork")) : null
                    }

                    Column {
                        id: headerTexts
                        anchors.left: headerArt.right
                        anchors.leftMargin: 18
                        anchors.right: parent.right
                        anchors.rightMargin: 36
                        anchors.bottom: header.artist ? parent.bottom : undefined
                        anchors.bottomMargin: 8
                        y: header.artist ? 0 : 4
                        spacing: 4
                        FxText {
                            objectName: "editHeaderTitle"
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            style: Fx.heading
                            text: frame.model ? frame.model.headerTitle : ""
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        FxText {
                            objectName: "editHeaderSubtitle"
                            horizontalAlignment: Text.AlignLeft
                            visible: text !== ""
                            width: parent.width
                            style: Fx.derive(Fx.row, 13.5, header.artist && frame.model.pictureNotes !== "" ? Fx.accent : Fx.sub)
                            text: !frame.model ? "" : header.artist && frame.model.pictureNotes !== "" ? frame.model.pictureNotes
                                                                                                     : frame.model.headerSubtitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        FxText {
                            objectName: "editHeaderMeta"
                            horizontalAlignment: Text.AlignLeft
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
                }

                Row {
                    id: tabs
                    objectName: "editTabs"
                    readonly property bool shown: frame.model !== null && frame.model.pages.length >= 2
                    visible: shown
                    spacing: 22
                    Accessible.name: (frame.model ? frame.model.frameTitle : "") + " sections"
                    Repeater {
                        model: frame.model ? frame.model.pages : []
                        delegate: Item {
                            objectName: "editTab_" + modelData
                            readonly property bool selected: frame.model && frame.model.pageIndex === index
                            width: tabText.implicitWidth
                            height: 34
                            FxText {
                                id: tabText
                                anchors.verticalCenter: parent.verticalCenter
                                style: Fx.derive(Fx.row, 13, parent.selected ? Fx.text : Fx.dim, 500)
                                text: modelData
                            }
                            Rectangle {
                                visible: parent.selected
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 2
                                color: Fx.text
                            }
                            Tap {
                                anchors.fill: parent
                                action: frame.model && !frame.model.saving ? () => frame.model.goTo(index) : null
                            }
                        }
                    }
                }

                Rectangle { width: parent.width; height: 1; color: Fx.divider }

                Flickable {
                    id: body
                    objectName: "editBody"
                    width: parent.width
                    height: Math.max(120, Math.min(pages.height,
                        frame.windowHeight - 48 - 2 * frame.padding - header.height - footer.height - 28
                        - (tabs.shown ? 34 + content.spacing : 0) - 5 * content.spacing - 2))
                    contentHeight: pages.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    readonly property string page: frame.model ? frame.model.page : "details"
                    onPageChanged: contentY = 0
                    Column {
                    id: pages
                    width: body.width
                    Column {
                        id: details
                        visible: body.page === "details"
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
                    ArtworkPanel {
                        objectName: "artworkPage"
                        visible: body.page === "artwork"
                        width: body.width
                        model: frame.model
                        pick: () => chooser.choose(true)
                    }
                    Column {
                        objectName: "filePage"
                        visible: body.page === "file" || body.page === "files"
                        width: body.width
                        spacing: 18
                        Column {
                            visible: frame.model && frame.model.locationRows.length > 0
                            width: parent.width
                            spacing: 10
                            FxText {
                                visible: body.page === "file"
                                style: Fx.derive(Fx.row, 11, Fx.dim)
                                font.capitalization: Font.AllUppercase
                                font.letterSpacing: 0.6
                                text: "Location"
                            }
                            InfoLocation { width: parent.width; model: frame.model }
                        }
                        Flow {
                            id: facts
                            readonly property bool twoColumns: width >= 560
                            width: parent.width
                            spacing: twoColumns ? 28 : 18
                            Repeater {
                                model: frame.model && body.page === "file" ? frame.model.fileSections : []
                                delegate: Column {
                                    width: facts.twoColumns ? (facts.width - 28) / 2 : facts.width
                                    spacing: 8
                                    FxText {
                                        style: Fx.derive(Fx.row, 11, Fx.dim)
                                        font.capitalization: Font.AllUppercase
                                        font.letterSpacing: 0.6
                                        text: modelData.title
                                    }
                                    Repeater {
                                        model: modelData.rows
                                        delegate: Row {
                                            spacing: 12
                                            FxText {
                                                width: 96
                                                style: Fx.derive(Fx.row, 11.5, Fx.sub)
                                                text: modelData.label
                                            }
                                            FxText {
                                                objectName: "fileFact_" + modelData.label
                                                style: modelData.mono ? Fx.monoAt(12, Fx.text) : Fx.derive(Fx.row, 12.5, Fx.text)
                                                text: modelData.value
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        InfoFileList {
                            visible: body.page === "files"
                            width: parent.width
                            entries: frame.model ? frame.model.albumFiles : []
                        }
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

            // The system's picker of one picture file, for the cover or photo or the background.
            FileDialog {
                id: chooser
                objectName: "editPictureChooser"
                property bool forArt: true
                function choose(art) { forArt = art; open() }
                fileMode: FileDialog.OpenFile
                nameFilters: ["Images (*.jpg *.jpeg *.png *.webp)"]
                onAccepted: forArt ? frame.model.useArtFile(selectedFile) : frame.model.useBackgroundFile(selectedFile)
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
