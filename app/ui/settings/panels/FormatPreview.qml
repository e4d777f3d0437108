import QtQuick
import Kestrand

// The live preview of "Format tags": one track line of the library with its tag, drawn with the
// user's format-tag settings; a made-up line until a track is found. Its card's loader sizes it
// with 12 px around the preview box.
Item {
    id: root

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var settings: storeTree ? storeTree.reach("AppSettings") : null

    objectName: "formatPreview"
    implicitWidth: 560
    implicitHeight: box.implicitHeight

    FormatPreviewModel {
        id: preview
        stores: root.storeTree
    }

    KitPreview {
        id: box
        x: 12
        y: 12
        width: parent.width - 24

        Item {
            width: parent.width
            height: 36

            // The made-up cover: a diagonal gradient with a light dot, as of a record.
            Rectangle {
                id: madeUp
                visible: !preview.sample
                width: 36
                height: 36
                radius: 6
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#FFB38A" }
                    GradientStop { position: 0.35; color: "#F27BA0" }
                    GradientStop { position: 0.7; color: "#A46BE8" }
                    GradientStop { position: 1; color: "#6A5CF0" }
                }
                rotation: 0
                Rectangle {
                    width: 14
                    height: 14
                    radius: 7
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2 + 3
                    color: "#F5EFFF"
                    opacity: 0.85
                }
            }
            FxArt {
                objectName: "formatPreviewCover"
                visible: preview.sample
                width: 36
                height: 36
                radius: 6
                address: preview.art
                glyph: "disc"
            }
            Column {
                x: 48
                width: parent.width - x - 12 - tag.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                FxText {
                    objectName: "formatPreviewTitle"
                    width: parent.width
                    style: Kit.style({ size: 13, weight: 500 })
                    text: preview.title
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                FxText {
                    objectName: "formatPreviewLine"
                    width: parent.width
                    style: Kit.style({ size: 12, color: Kit.desc })
                    text: preview.line
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
            }
            FormatBadge {
                id: tag
                objectName: "formatPreviewTag"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                codec: preview.format.codec
                bitrate: preview.format.bitrate
                sampleRate: preview.format.sampleRate
                bitDepth: preview.format.bitDepth
                size: 10.5
                outline: true
                settings: root.settings
            }
        }
    }
}
