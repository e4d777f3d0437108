import QtQuick
import Kestrand

// Where the files lie: a name, a folder or a list of paths, monospaced and wrapping at their
// separators, with a copy button and, while the file or folder is found here, "Show in Explorer".
Column {
    id: block

    property MetadataEditorModel model: null
    property bool copied: false

    spacing: 8

    Repeater {
        model: block.model ? block.model.locationRows : []
        delegate: Row {
            width: block.width
            spacing: 12
            FxText {
                visible: modelData.label !== ""
                width: 64
                style: Fx.derive(Fx.row, 11.5, Fx.sub)
                text: modelData.label
            }
            Column {
                width: block.width - (modelData.label !== "" ? 76 : 0) - (modelData.copy ? 36 : 0)
                spacing: 3
                Repeater {
                    model: modelData.lines
                    delegate: FxText {
                        objectName: "locationLine"
                        width: parent.width
                        style: Fx.monoAt(12, modelData.strong ? Fx.text : Fx.sub)
                        text: modelData
                        wrapMode: Text.WrapAnywhere
                    }
                }
                FxText {
                    objectName: "locationReveal"
                    visible: modelData.reveal
                    style: Fx.derive(Fx.row, 12.5, Fx.accent)
                    text: "Show in Explorer"
                    Tap { anchors.fill: parent; action: () => block.model.revealLocation() }
                }
            }
            FxIconButton {
                objectName: "locationCopy"
                visible: modelData.copy
                icon: block.copied ? "check" : "copy"
                tooltip: block.copied ? "Copied" : (block.model ? block.model.copyTip : "")
                boxSize: 28
                iconSize: 14
                action: () => { block.model.copyLocation(); block.copied = true; copiedTimer.restart() }
            }
        }
    }
    Timer { id: copiedTimer; interval: 1400; onTriggered: block.copied = false }
}
