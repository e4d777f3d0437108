import QtQuick
import Kestrand

// "Add to playlist": the label of what is added, "New playlist…" and one row per offered
// playlist. Closes with the row's index, -1 for "New playlist…", or nothing when dismissed.
QtObject {
    id: launcher

    property string label: ""
    property var rows: []
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "playlistPicker"
            Column {
                width: 380 - 48
                spacing: 8
                FxText {
                    objectName: "pickerTitle"
                    width: parent.width
                    style: Fx.heading
                    text: "Add to playlist"
                }
                FxText {
                    objectName: "pickerLabel"
                    width: parent.width
                    style: Fx.derive(Fx.row, 12, Fx.sub)
                    lineHeight: 16
                    text: launcher.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PickerOption {
                    objectName: "pickerNew"
                    width: parent.width
                    name: "New playlist…"
                    newPlaylist: true
                    onChosen: launcher.route.close(-1)
                }
                Flickable {
                    width: parent.width
                    height: Math.min(contentHeight, 44 * 8)
                    contentHeight: options.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: options
                        width: parent.width
                        Repeater {
                            model: launcher.rows
                            PickerOption {
                                objectName: "pickerRow"
                                width: options.width
                                name: modelData.name
                                detail: modelData.detail
                                picture: modelData.picture
                                onChosen: launcher.route.close(index)
                            }
                        }
                    }
                }
            }
        }
    }
}
