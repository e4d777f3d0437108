import QtQuick
import Kestrand

// "New playlist": a name and, with two sources or more, where to save it ("Save in" and one chip
// per source). Closes with {name, tag}, or nothing when cancelled or dismissed.
QtObject {
    id: launcher

    property var homes: []
    property int chosen: 0
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }
    function answer(name) {
        const home = launcher.homes.length > 0 ? launcher.homes[launcher.chosen].tag : ""
        launcher.route.close({ name: name, tag: home })
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "newPlaylistPrompt"
            Column {
                spacing: 16
                FxText { width: 360; style: Fx.heading; text: "New playlist" }
                NameField {
                    id: nameField
                    objectName: "nameField"
                    width: 360
                    label: "Name"
                    onSubmitted: (text) => launcher.answer(text)
                    Component.onCompleted: Qt.callLater(focusField)
                }
                Column {
                    visible: launcher.homes.length >= 2
                    spacing: 8
                    FxText { objectName: "saveIn"; style: Fx.derive(Fx.row, 12.5, Fx.sub); text: "Save in" }
                    Flow {
                        width: 360
                        spacing: 6
                        Repeater {
                            model: launcher.homes
                            FxPill {
                                objectName: "homeChip"
                                compact: true
                                icon: index === launcher.chosen ? "check" : ""
                                label: modelData.label
                                selected: index === launcher.chosen
                                action: () => launcher.chosen = index
                            }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill { objectName: "promptCancel"; height: 36; label: "Cancel"; action: () => launcher.route.close(undefined) }
                    FxPill { objectName: "promptSave"; height: 36; label: "Save"; primary: true; action: () => launcher.answer(nameField.text) }
                }
            }
        }
    }
}
