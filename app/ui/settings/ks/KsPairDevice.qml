import QtQuick
import Kestrand

// "Add a device": the server's one-time pairing link as a QR code with its countdown, "Copy
// link", and "Make another" once it has run out. `open(anchor)` returns the route.
QtObject {
    id: launcher

    property var server: null
    property var route: null
    // The open dialog's model, for whoever opened it.
    property var model: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        KitDialog {
            id: box
            objectName: "ksPairDevice"
            dialogWidth: 520
            title: "Add a device"
            subtitle: pairing.subtitle

            KsPairDeviceModel { id: pairing; server: launcher.server }
            readonly property alias model: pairing
            Component.onCompleted: launcher.model = pairing
            Component.onDestruction: pairing.closed()

            Column {
                width: parent.width
                spacing: 18
                Rectangle {
                    width: parent.width
                    height: panelColumn.height + 40
                    radius: 14
                    color: "#15151A"
                    border.width: 1
                    border.color: "#24222A"
                    Column {
                        id: panelColumn
                        y: 20
                        width: parent.width
                        spacing: 12
                        FxText {
                            objectName: "ksPairError"
                            visible: pairing.error !== ""
                            x: 20
                            width: parent.width - 40
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            style: Kit.style({ size: 13, color: "#FF9E9E" })
                            text: pairing.error
                        }
                        Item {
                            visible: pairing.error === "" && !pairing.hasOffer
                            width: parent.width
                            height: 200
                            FxSpinner { objectName: "ksPairSpinner"; anchors.centerIn: parent; size: 20 }
                        }
                        Rectangle {
                            objectName: "ksPairCard"
                            visible: pairing.error === "" && pairing.hasOffer
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 224
                            height: 224
                            radius: 12
                            color: "#FFFFFF"
                            KsQrCode {
                                objectName: "ksPairQr"
                                x: 12
                                y: 12
                                width: 200
                                height: 200
                                opacity: pairing.expired ? 0.15 : 1
                                text: pairing.link
                                Accessible.role: Accessible.Graphic
                                Accessible.name: "QR code of the pairing link"
                            }
                        }
                        FxText {
                            objectName: "ksPairStatus"
                            visible: pairing.error === "" && pairing.hasOffer
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            style: Kit.style({ size: 13, color: pairing.expired ? Kit.dim : Kit.desc })
                            text: pairing.statusLine
                        }
                        KitDialogSmallButton {
                            objectName: "ksPairButton"
                            visible: pairing.error === "" && pairing.hasOffer
                            anchors.horizontalCenter: parent.horizontalCenter
                            buttonHeight: 32
                            icon: pairing.expired ? "refresh" : pairing.copied ? "check" : "copy"
                            text: pairing.expired ? "Make another" : pairing.copied ? "Copied" : "Copy link"
                            onTap: pairing.expired ? () => pairing.make() : () => pairing.copy()
                            Accessible.description: "live"
                        }
                    }
                }
                Text {
                    objectName: "ksPairHow"
                    width: parent.width
                    wrapMode: Text.Wrap
                    // Styled text made here from fixed words only; the server's name is not in it.
                    textFormat: Text.StyledText
                    font: Kit.style({ size: 13.5 }).font
                    color: Kit.dim
                    text: "On the other device, scan the code or open the link. Or, in Kestrand there, go to "
                          + "<font color=\"#EFEDF3\">Settings</font> › <font color=\"#EFEDF3\">Sources</font> › "
                          + "<font color=\"#EFEDF3\">Add a server</font>, choose <font color=\"#EFEDF3\">KS Server</font>"
                          + " and paste the link where the address goes."
                }
                Text {
                    objectName: "ksPairWarning"
                    width: parent.width
                    wrapMode: Text.Wrap
                    // Styled text whose only outside part, the server's name, comes escaped.
                    textFormat: Text.StyledText
                    font: Kit.style({ size: 13.5 }).font
                    color: Kit.dim
                    text: pairing.warningStyled
                }
            }
            actions: [
                KitButton { objectName: "ksPairDone"; kind: "primary"; text: "Done"; onTap: () => launcher.route.close(true) }
            ]
        }
    }
}
