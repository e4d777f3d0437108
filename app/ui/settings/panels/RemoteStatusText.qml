import QtQuick
import Kestrand

// The line of the remote control's "Status" row.
FxText {
    property alias remote: model.remote

    objectName: "remote.status"
    style: Kit.style({ size: 12.5, weight: 500, tabular: true })
    text: model.statusText

    RemoteRowsModel { id: model }
}
