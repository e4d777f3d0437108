import QtQuick
import Kestrand

// The release notes of the Updates page: the newest two versions, then "Earlier versions".
Item {
    id: panel

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property var model: news

    objectName: "whatsNewPanel"
    width: parent ? parent.width : 560
    implicitHeight: column.implicitHeight + 8
    height: implicitHeight

    WhatsNewModel {
        id: news
        stores: panel.storeTree
    }

    Column {
        id: column
        x: 20
        width: panel.width - 40

        FxText {
            objectName: "whatsNewEmpty"
            visible: news.noNotes
            topPadding: 16
            bottomPadding: 16
            style: Kit.descStyle
            text: "No release notes yet."
        }

        Repeater {
            model: news.releases
            Column {
                id: release
                required property var modelData
                required property int index
                width: column.width

                KitDivider { visible: release.index > 0; width: parent.width }
                Item {
                    width: parent.width
                    height: Math.max(heading.implicitHeight, badge.height) + 28
                    FxText {
                        id: heading
                        objectName: "whatsNewVersion"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (badge.visible ? badge.width + 12 : 0)
                        style: Kit.style({ size: 14, weight: 650, tabular: true })
                        elide: Text.ElideRight
                        text: release.modelData.version
                        FxText {
                            x: Math.min(heading.implicitWidth, heading.width)
                            anchors.baseline: parent.baseline
                            style: Kit.style({ size: 13, color: Kit.desc })
                            text: " \u00B7 " + release.modelData.date
                        }
                    }
                    KitStatus {
                        id: badge
                        objectName: "whatsNewBadge"
                        visible: release.modelData.badge !== ""
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: release.modelData.badge
                        tone: release.modelData.tone || "neutral"
                        dot: release.modelData.dot === true
                    }
                }
                KitDivider { width: parent.width }
                Repeater {
                    model: release.modelData.notes
                    Column {
                        id: change
                        required property var modelData
                        required property int index
                        width: release.width

                        KitDivider { visible: change.index > 0; width: parent.width }
                        Item { width: 1; height: 14 }
                        Row {
                            width: parent.width
                            Item {
                                width: 76
                                height: noteBadge.height
                                KitBadge {
                                    id: noteBadge
                                    objectName: "whatsNewNoteBadge"
                                    text: change.modelData.badge
                                    tone: change.modelData.tone
                                }
                            }
                            Column {
                                width: parent.width - 76
                                spacing: 8
                                FxText {
                                    objectName: "whatsNewNoteTitle"
                                    width: parent.width
                                    style: Kit.style({ size: 14, weight: change.modelData.weight, height: 1.35 })
                                    wrapMode: Text.Wrap
                                    text: change.modelData.title
                                }
                                Repeater {
                                    model: change.modelData.blocks
                                    Column {
                                        id: block
                                        required property var modelData
                                        width: parent.width
                                        spacing: 4
                                        FxText {
                                            visible: block.modelData.kind === "paragraph"
                                            width: parent.width
                                            style: Kit.descStyle
                                            wrapMode: Text.Wrap
                                            text: block.modelData.text || ""
                                        }
                                        Repeater {
                                            model: block.modelData.kind === "bullets" ? block.modelData.items : []
                                            FxText {
                                                required property var modelData
                                                objectName: "whatsNewBullet"
                                                x: 4
                                                width: block.width - 4
                                                style: Kit.descStyle
                                                wrapMode: Text.Wrap
                                                text: "\u2022  " + modelData
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Item { width: 1; height: 14 }
                    }
                }
            }
        }

        Column {
            visible: news.earlierShown
            width: parent.width
            KitDivider { width: parent.width }
            Item { width: 1; height: 12 }
            KitLink {
                objectName: "whatsNewEarlier"
                text: "Earlier versions"
                onTap: () => news.expand()
            }
            Item { width: 1; height: 12 }
        }
    }
}
