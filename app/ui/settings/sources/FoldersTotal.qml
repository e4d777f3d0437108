import QtQuick
import Kestrand

// The track total of every folder, at the right of the folders group's heading; nothing without
// folders.
FxText {
    property alias appState: model.appState
    property alias settings: model.settings
    property var artistsPass: null

    objectName: "foldersTotal"
    style: Kit.style({ size: 12, tabular: true, color: Kit.dim })
    text: model.total
    visible: text !== ""

    FoldersPanelModel { id: model }
}
