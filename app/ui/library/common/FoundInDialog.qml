import QtQuick
import Kestrand

// "Found in": the playlists that hold the track or tracks of the album, filled in as the
// playlists are looked through. A row opens its playlist; the dialog has no buttons.
QtObject {
    id: launcher

    property FoundInModel model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "foundIn"
            alert: true
            Column {
                width: 380 - 48
                spacing: 8
                FxText { width: parent.width; style: Fx.heading; text: "Found in" }
                FxText {
                    objectName: "foundInTitle"
                    width: parent.width
                    style: Fx.derive(Fx.row, 12, Fx.sub)
                    text: launcher.model ? launcher.model.title : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ListView {
                    id: list
                    objectName: "foundInList"
                    visible: count > 0
                    width: parent.width
                    height: Math.min(contentHeight, 360)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: launcher.model ? launcher.model.rows : []
                    delegate: PickerOption {
                        objectName: "foundInRow"
                        width: list.width
                        name: modelData.name
                        detail: modelData.detail
                        picture: modelData.picture
                        onChosen: {
                            const model = launcher.model
                            launcher.route.close(index)
                            model.choose(index)
                        }
                    }
                }
                FxText {
                    objectName: "foundInEmpty"
                    visible: text !== ""
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.sub)
                    wrapMode: Text.Wrap
                    text: launcher.model ? launcher.model.emptyText : ""
                }
                Row {
                    visible: launcher.model && launcher.model.looking
                    spacing: 8
                    FxSpinner { anchors.verticalCenter: parent.verticalCenter; size: 12 }
                    FxText {
                        objectName: "foundInProgress"
                        style: Fx.derive(Fx.row, 12, Fx.sub)
                        text: launcher.model ? launcher.model.progress : ""
                    }
                }
            }
        }
    }
}
