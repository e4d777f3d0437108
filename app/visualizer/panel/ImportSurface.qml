import QtQuick
import Kestrand

// Where presets are added: files and folders dropped here go to the library's import; its
// progress shows while it runs, then its report with "Done" and "Add more".
Item {
    id: surface
    objectName: "importSurface"

    property var presets: null
    property var onDone: null
    readonly property alias model: importState

    ImportSurfaceState {
        id: importState
        presets: surface.presets
    }

    Rectangle {
        id: area
        x: 14
        y: 0
        width: parent.width - 28
        height: parent.height - 14
        radius: 12
        color: importState.hovering ? Qt.rgba(0x7C / 255, 0x4D / 255, 1, 0.12)
                                    : Qt.rgba(Fx.raised.r, Fx.raised.g, Fx.raised.b, 0.5)
        Behavior on color { ColorAnimation { duration: 120 } }
        DashedBorder {
            anchors.fill: parent
            radius: 12
            color: importState.hovering ? "#7C4DFF" : Fx.line
        }

        DropArea {
            objectName: "importDropArea"
            anchors.fill: parent
            enabled: !importState.saving
            onEntered: (drag) => { importState.hovering = drag.hasUrls }
            onExited: importState.hovering = false
            onDropped: (drop) => {
                importState.drop(drop.urls)
                drop.accept(Qt.CopyAction)
            }
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 8
            FxSpinner {
                visible: importState.saving
                anchors.horizontalCenter: parent.horizontalCenter
                size: 22
            }
            FxIcon {
                visible: !importState.saving
                anchors.horizontalCenter: parent.horizontalCenter
                width: 26
                height: 26
                size: 26
                icon: importState.hasReport ? (importState.reportSaved ? "check" : "info") : "upload"
                color: importState.hasReport ? (importState.reportSaved ? "#A68BFF" : Fx.sub)
                                             : (importState.hovering ? "#A68BFF" : Fx.sub)
            }
            FxText {
                objectName: "importTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: Fx.derive(Fx.body, 0, importState.hovering && !importState.saving && !importState.hasReport ? "#A68BFF" : undefined, 700)
                text: importState.saving ? "Saving presets…"
                    : importState.hasReport ? importState.reportTitle
                    : importState.hovering ? "Drop to add" : "Drop presets here"
            }
            FxText {
                objectName: "importLine"
                visible: text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                style: Fx.derive(Fx.body, 13, Fx.sub)
                text: importState.saving ? importState.progressText
                    : importState.hasReport ? importState.reportText
                    : "MilkDrop .milk files, or folders of them"
            }
            Row {
                visible: importState.hasReport && !importState.saving
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                FxPill {
                    objectName: "importDone"
                    label: "Done"
                    primary: true
                    action: () => { if (typeof surface.onDone === "function") surface.onDone() }
                }
                FxPill {
                    objectName: "importMore"
                    label: "Add more"
                    action: () => importState.addMore()
                }
            }
        }
    }
}
