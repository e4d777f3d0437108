import QtQuick
import Kestrand

// "New token": usable while the remote control listens.
KitButton {
    id: button

    property alias remote: model.remote

    objectName: "remote.token"
    text: "New token"
    kind: "secondary"
    onTap: model.enabled ? () => model.renew() : null

    RemoteTokenButtonModel { id: model }
}
