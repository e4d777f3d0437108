import QtQuick
import Kestrand

// "Copy URLs": every command's remote-control address to the clipboard, on a press only.
KitButton {
    property alias remote: model.remote

    objectName: "remote.urls"
    text: model.copyLabel
    icon: "copy"
    kind: "secondary"
    onTap: model.canCopy ? () => model.copy() : null

    RemoteRowsModel { id: model }
}
