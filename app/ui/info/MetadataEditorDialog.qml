import QtQuick
import QtQuick.Dialogs
import Kestrand

// The metadata editor of one track, album or artist in its info frame: the header that follows
// what is typed (an artist's banner with its background and round photo), the pages as tabs, the
// current page in a scrolling body and the footer with the change count (or the error),
// "Revert", "Close"/"Cancel" and "Save". Closes when a save says so, or on Close, Cancel or
// Escape (edits not yet saved are dropped).
QtObject {
    id: launcher

    property MetadataEditorModel model: null
    property var route: null
    // At the top centre of the window, 96 below its top edge and 24 clear of the others.
    readonly property real topMargin: 96

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog, { top: launcher.topMargin })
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
            readonly property bool artist: model !== null && model.stacked
            Accessible.name: model ? model.frameTitle : ""

            InfoFrame {
                id: info
                objectName: "editFrame"
                width: frame.contentWidth
                title: frame.model ? frame.model.frameTitle : ""
                pageNames: frame.model && !frame.artist ? frame.model.pages : []
                selected: frame.model ? frame.model.pageIndex : 0
                select: frame.model && !frame.model.saving ? (index) => frame.model.goTo(index) : null
                maxHeight: frame.windowHeight - launcher.topMargin - 24 - 2 * frame.padding

                header: Column {
                    width: info.width
                    Item {
                        id: banner
                        visible: frame.artist
                        width: parent.width
                        height: 216

                        // The background strip, the round photo over its edge.
                        Rectangle {
                            id: strip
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
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 1
                                color: Fx.divider
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            y: 10
                            spacing: 8
                            FxPill {
                                objectName: "editFindBackground"
                                visible: frame.model && frame.model.editsBackground && frame.model.findsOnline
                                anchors.verticalCenter: parent.verticalCenter
                                compact: true
                                icon: "search"
                                label: "Find online…"
                                action: frame.model && !frame.model.saving && !frame.model.backgroundBusy ? () => frame.model.findBackground() : null
                            }
                            Rectangle {
                                width: 32; height: 32; radius: 8
                                color: Qt.rgba(0, 0, 0, 0.45)
                                FxIconButton {
                                    objectName: frame.artist ? "editClose" : ""
                                    anchors.centerIn: parent
                                    icon: "x"
                                    tooltip: "Close"
                                    boxSize: 28
                                    iconSize: 16
                                    action: frame.model && !frame.model.saving ? () => launcher.close() : null
                                }
                            }
                        }
                        ArtworkWell {
                            id: photo
                            objectName: frame.artist ? "headerArt" : ""
                            x: 20
                            y: banner.height - height
                            width: 112
                            height: 112
                            round: true
                            radius: 8
                            noun: "photo"
                            label: "Add photo"
                            glyph: "person"
                            address: frame.model ? frame.model.artAddress : ""
                            busy: frame.model ? frame.model.artBusy : false
                            pick: frame.model && frame.model.canSetArt ? () => chooser.choose(true) : null
                            drop: frame.model && frame.model.canSetArt ? (url) => frame.model.useArtFile(url) : null
                            remove: frame.model && frame.model.canRemoveArt ? () => frame.model.removeArt() : null
                        }
                        FxIconButton {
                            objectName: "editFindPhoto"
                            visible: frame.model && frame.model.canSetArt && frame.model.findsOnline
                            x: photo.x + photo.width - width + 2
                            y: photo.y + photo.height - height + 2
                            icon: "search"
                            tooltip: "Find photo online…"
                            boxSize: 28
                            iconSize: 14
                            filled: true
                            action: frame.model && !frame.model.saving && !frame.model.artBusy ? () => frame.model.findArt() : null
                        }
                        Column {
                            anchors.left: photo.right
                            anchors.leftMargin: 18
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 8
                            spacing: 4
                            FxText {
                                objectName: frame.artist ? "editHeaderTitle" : ""
                                horizontalAlignment: Text.AlignLeft
                                width: parent.width
                                style: Fx.derive(Fx.heading, 24)
                                text: frame.model ? frame.model.headerTitle : ""
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            FxText {
                                objectName: frame.artist ? "editHeaderSubtitle" : ""
                                horizontalAlignment: Text.AlignLeft
                                width: parent.width
                                style: Fx.derive(Fx.row, 13.5, frame.model && frame.model.pictureNotes !== "" ? Fx.accent : Fx.dim)
                                text: frame.model && frame.model.pictureNotes !== "" ? frame.model.pictureNotes : "Artist"
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    InfoHeader {
                        visible: !frame.artist
                        width: parent.width
                        title: frame.model ? frame.model.headerTitle : ""
                        subtitle: frame.model ? frame.model.headerSubtitle : ""
                        meta: frame.model ? frame.model.headerMeta : ""
                        chips: frame.model ? frame.model.headerChips : []
                        changeArt: frame.model && !frame.model.saving ? () => frame.model.goTo(frame.model.pages.indexOf("Artwork")) : null
                        trailing: FxIconButton {
                            objectName: frame.artist ? "" : "editClose"
                            icon: "x"
                            tooltip: "Close"
                            boxSize: 28
                            iconSize: 16
                            action: frame.model && !frame.model.saving ? () => launcher.close() : null
                        }
                        ArtworkWell {
                            objectName: frame.artist ? "" : "headerArt"
                            anchors.fill: parent
                            radius: 8
                            noun: "cover"
                            label: ""
                            glyph: "disc"
                            address: frame.model ? frame.model.artAddress : ""
                            busy: frame.model ? frame.model.artBusy : false
                        }
                    }
                }

                page: Flickable {
                        id: body
                        objectName: "editBody"
                        width: parent.width
                        height: Math.max(120, Math.min(pages.height, info.pageRoom))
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
                                        delegate: InspectorSection {
                                            width: group.columnWidth
                                            title: modelData.title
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
                            Loader {
                                active: frame.model !== null && frame.model.wide.key !== undefined
                                visible: active
                                width: details.width
                                readonly property var entry: frame.model ? frame.model.wide : ({})
                                sourceComponent: fieldRow
                            }
                        }
                        ArtworkPanel {
                            objectName: "artworkPage"
                            visible: body.page === "artwork"
                            width: body.width
                            model: frame.model
                            pick: () => chooser.choose(true)
                        }
                        InfoLyrics {
                            objectName: "lyricsPage"
                            visible: body.page === "lyrics"
                            width: body.width
                            height: implicitHeight
                            model: frame.model ? frame.model.lyrics : null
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
                                    delegate: InspectorSection {
                                        width: facts.twoColumns ? (facts.width - 28) / 2 : facts.width
                                        spacing: 2
                                        title: modelData.title
                                        Repeater {
                                            model: modelData.rows
                                            // A read-only fact of the file in an inspector row.
                                            delegate: InspectorRow {
                                                width: facts.twoColumns ? (facts.width - 28) / 2 : facts.width
                                                label: modelData.label
                                                InspectorReadout {
                                                    objectName: "fileFact_" + modelData.label
                                                    width: parent.width
                                                    mono: modelData.mono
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

                footer: InfoFooter {
                    width: info.width
                    count: frame.model ? frame.model.changeCount : 0
                    revertAll: frame.model && !frame.model.saving ? () => frame.model.revertAll() : null
                    error: frame.model ? frame.model.error : ""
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

            // A field's row: its label, change dot and note around the field edited in place.
            Component {
                id: fieldRow
                InspectorRow {
                    id: row
                    readonly property var entry: parent ? parent.entry : ({})
                    readonly property string key: entry.key || ""
                    readonly property bool choice: (entry.options || []).length > 0
                    label: entry.label || ""
                    changed: frame.model ? frame.model.changedOf(key, frame.model.revision) : false
                    revert: frame.model && !frame.model.saving ? () => frame.model.revertField(row.key) : null
                    revertTip: frame.model ? frame.model.revertTipOf(key, frame.model.revision) : ""
                    note: !frame.model ? "" : key === "album" && frame.model.albumNote !== "" ? frame.model.albumNote
                                                                                              : frame.model.noteOf(key, frame.model.revision)
                    noteAccent: key === "album" && frame.model !== null && frame.model.albumNote !== ""
                    InspectorText {
                        visible: !row.choice
                        width: parent.width
                        height: visible ? implicitHeight : 0
                        model: frame.model
                        entry: row.entry
                    }
                    InspectorOption {
                        visible: row.choice
                        width: parent.width
                        height: visible ? implicitHeight : 0
                        model: frame.model
                        entry: row.entry
                    }
                }
            }
            Component {
                id: ratingRow
                InspectorRow {
                    label: "Rating"
                    changed: frame.model ? frame.model.ratingChanged : false
                    revert: frame.model && !frame.model.saving ? () => frame.model.revertRating() : null
                    revertTip: frame.model ? frame.model.ratingRevertTip : ""
                    InspectorStars {
                        width: parent.width
                        starsItem.objectName: "editRating"
                        value: frame.model ? frame.model.rating : 0
                        changeTo: (value) => frame.model.setRating(value)
                    }
                }
            }
            Component {
                id: compilationRow
                InspectorRow {
                    label: "Compilation"
                    changed: frame.model ? frame.model.compilationChanged : false
                    revert: frame.model && !frame.model.saving ? () => frame.model.revertCompilation() : null
                    revertTip: frame.model ? frame.model.compilationRevertTip : ""
                    InspectorCheck {
                        label: "Compilation"
                        text: "Various artists"
                        value: frame.model ? frame.model.compilation : false
                        changeTo: (on) => frame.model.setCompilation(on)
                    }
                }
            }
        }
    }
}
