import QtQuick
import Kestrand

// The genres of all of an artist's albums: a chip for each genre the albums carry (with how many
// carry it), a chip for each genre to add, a field to type one, the error, and "Cancel" or
// "Save". Closes with true once saved, false for "Cancel", nothing when dismissed.
QtObject {
    id: launcher

    property var model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    readonly property Connections finishing: Connections {
        target: launcher.model
        function onFinished() { if (launcher.route) launcher.route.close(true) }
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "artistGenresDialog"
            readonly property var model: launcher.model
            Column {
                width: 460 - 48
                spacing: 12
                FxText {
                    objectName: "genresTitle"
                    width: parent.width
                    style: Fx.heading
                    text: launcher.model ? launcher.model.title : ""
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                }
                FxText {
                    objectName: "genresScope"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13, Fx.sub)
                    text: launcher.model ? launcher.model.scope : ""
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: launcher.model ? launcher.model.present : []
                        FxChip {
                            objectName: "genreChip_" + modelData.key
                            label: modelData.name
                            labelWidthLimit: 300
                            selected: modelData.kept
                            count: modelData.count
                            trailing: Component {
                                FxIconButton {
                                    objectName: "genreToggle_" + modelData.key
                                    icon: modelData.icon
                                    tooltip: modelData.tip
                                    boxSize: 20
                                    iconSize: 12
                                    action: launcher.model && !launcher.model.saving ? () => launcher.model.toggle(modelData.key) : null
                                }
                            }
                        }
                    }
                    Repeater {
                        model: launcher.model ? launcher.model.added : []
                        FxChip {
                            objectName: "genreNew_" + modelData.key
                            label: modelData.name
                            labelWidthLimit: 300
                            selected: true
                            libraryColor: Fx.accent
                            trailing: Component {
                                FxIconButton {
                                    objectName: "genreDrop_" + modelData.key
                                    icon: "x"
                                    tooltip: "Don't add"
                                    boxSize: 20
                                    iconSize: 12
                                    action: launcher.model && !launcher.model.saving ? () => launcher.model.drop(modelData.key) : null
                                }
                            }
                        }
                    }
                }
                FxTagField {
                    id: genreInput
                    objectName: "genreInput"
                    width: parent.width
                    hint: "Add a genre to every album"
                    tagStyle: true
                    enabled: launcher.model ? !launcher.model.saving : false
                    suggestions: launcher.model ? launcher.model.suggestions : []
                    // What the field makes a chip is added to every album; the field empties again.
                    onValueChanged: {
                        if (value === "" || !launcher.model) return
                        const typed = value
                        value = ""
                        launcher.model.add(typed)
                        genreInput.input.forceActiveFocus()
                    }
                }
                FxText {
                    objectName: "genresError"
                    visible: text !== ""
                    width: parent.width
                    style: Fx.derive(Fx.row, 12.5, Fx.warn)
                    text: launcher.model ? launcher.model.error : ""
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill {
                        objectName: "genresCancel"
                        label: "Cancel"
                        action: launcher.model && !launcher.model.saving ? () => launcher.route.close(false) : null
                    }
                    FxPill {
                        objectName: "genresSave"
                        primary: true
                        label: launcher.model ? launcher.model.saveLabel : "Save"
                        action: launcher.model && launcher.model.canSave ? () => launcher.model.save() : null
                    }
                }
            }
        }
    }
}
