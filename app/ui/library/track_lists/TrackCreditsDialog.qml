import QtQuick
import Kestrand

// The credits of a track: its title, its work, one row per role with the credited names (links
// to their artists' pages unless the names are plain) and "Close". A name closes the dialog with
// its index.
QtObject {
    id: launcher

    property string title: ""
    property string work: ""
    property var rows: []
    property bool links: true
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "trackCredits"
            Column {
                width: Math.min(440, Window.window ? Window.window.width - 80 : 440) - 48
                spacing: 12
                FxText {
                    objectName: "creditsTitle"
                    width: parent.width
                    style: Fx.derive(Fx.displayStyle, 19)
                    text: launcher.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                FxText {
                    visible: launcher.work !== ""
                    width: parent.width
                    style: Fx.derive(Fx.row, 12.5, Fx.sub)
                    text: launcher.work
                    wrapMode: Text.Wrap
                }
                Flickable {
                    width: parent.width
                    height: Math.min(contentHeight, 560 - 180)
                    contentHeight: creditRows.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: creditRows
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: launcher.rows
                            Row {
                                id: creditRow
                                objectName: "creditRow"
                                width: creditRows.width
                                readonly property var names: modelData.names
                                FxLabel { width: 96; label: modelData.label }
                                Flow {
                                    width: parent.width - 96
                                    spacing: 0
                                    Repeater {
                                        model: modelData.names
                                        FxText {
                                            objectName: "creditName"
                                            style: Fx.derive(Fx.row, 13, launcher.links && hover.containsMouse ? Fx.accent : Fx.text)
                                            text: modelData.name + (modelData.note !== "" ? " (" + modelData.note + ")" : "")
                                                  + (index < creditRow.names.length - 1 ? ", " : "")
                                            MouseArea {
                                                id: hover
                                                anchors.fill: parent
                                                enabled: launcher.links
                                                hoverEnabled: true
                                                cursorShape: Qt.PointingHandCursor
                                                onClicked: launcher.route.close(modelData.index)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                FxPill {
                    objectName: "creditsClose"
                    anchors.right: parent.right
                    label: "Close"
                    action: () => launcher.route.close(undefined)
                }
            }
        }
    }
}
