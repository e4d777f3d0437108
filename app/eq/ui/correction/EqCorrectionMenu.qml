import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// The correction menu: the edited profile's correction in its card (on or off, export, none),
// then the user's saved corrections, the headphone search or the import of a file, and Revert,
// Save and Save as new under them. Choosing a correction closes the menu; managing leaves it open.
Item {
    id: menu
    objectName: "eqCorrectionMenu"

    property EqPanelState panelState: null
    readonly property alias menuState: corr

    EqCorrectionMenuState {
        id: corr
        panelState: menu.panelState
        anchor: menu
    }

    // Line glyphs on the 24-unit grid that the equalizer's own set lacks.
    readonly property string downloadPath: "M12 4v11M7 10l5 5l5-5M5 20h14"
    readonly property string outPath: "M8 16L16 8M9 8h7v7"

    width: 400
    height: box.height

    // A square button with a glyph of path data.
    component PathButton: EqPress {
        id: button
        property string path: ""
        property string glyph: ""
        width: 30
        height: 30
        radius: 7
        inset: -2
        tip: label
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: button.hovered ? Eq.raisedHigh : "transparent"
        }
        EqGlyph {
            anchors.centerIn: parent
            width: 14; height: 14; size: 14
            path: button.path !== "" ? button.path : Eq.glyph(button.glyph)
            color: button.hovered ? Eq.nearWhite : Eq.mutedGrey
        }
    }

    Loader {
        anchors.fill: box
        active: GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: RectangularGlow {
            y: 18
            glowRadius: 25
            cornerRadius: 12 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.55)
        }
    }
    Rectangle {
        id: box
        width: parent.width
        height: column.height
        radius: 12
        color: Eq.panel
        border.width: 1
        border.color: Eq.border
        clip: true
        Accessible.role: Accessible.Grouping
        Accessible.name: "Headphone correction"

        // Presses inside the menu stay in it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            width: parent.width

            Item { width: 1; height: 14 }
            Item {
                x: 16
                width: parent.width - 32
                height: 24
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Headphone correction"
                    textFormat: Text.PlainText
                    font: Eq.font(13.5, 600)
                    color: Eq.nearWhite
                }
                EqSwitch {
                    objectName: "eqCorrectionOnSwitch"
                    visible: corr.hasCorrection
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 18
                    knob: 12
                    power: false
                    label: "Headphone correction on"
                    value: corr.correctionOn
                    onChanged: (on) => corr.setOn(on)
                }
            }
            Item { width: 1; height: 10 }

            // The correction in use.
            Rectangle {
                id: card
                objectName: "eqInUseCard"
                visible: corr.hasCorrection
                x: 12
                width: parent.width - 24
                height: visible ? 50 : 0
                radius: 10
                color: corr.correctionOn ? Qt.rgba(Eq.violet.r, Eq.violet.g, Eq.violet.b, 0.16) : Eq.raised
                border.width: 1
                border.color: corr.correctionOn ? Qt.rgba(Eq.violet.r, Eq.violet.g, Eq.violet.b, 0.35) : Eq.border

                Item {
                    x: 12
                    width: parent.width - 12 - 76
                    height: parent.height
                    Accessible.role: Accessible.StaticText
                    Accessible.name: corr.cardLabel
                    Row {
                        y: 8
                        width: parent.width
                        spacing: 8
                        Text {
                            objectName: "eqInUseModel"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - status.width - 8)
                            text: corr.model
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(13, 600)
                            color: corr.correctionOn ? Eq.nearWhite : Eq.mutedGrey
                            Accessible.ignored: true
                        }
                        Row {
                            id: status
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6; height: 6; radius: 3
                                color: corr.correctionOn ? Eq.lime : Eq.mutedGrey
                            }
                            Text {
                                objectName: "eqInUseStatus"
                                text: corr.correctionOn ? "In use" : "Off"
                                textFormat: Text.PlainText
                                font: Eq.font(11, 600)
                                color: corr.correctionOn ? Eq.lime : Eq.mutedGrey
                                Accessible.ignored: true
                            }
                        }
                    }
                    Row {
                        y: 29
                        width: parent.width
                        spacing: 7
                        EqDashSwatch {
                            anchors.verticalCenter: parent.verticalCenter
                            color: corr.correctionOn ? Eq.lightViolet : Eq.mutedGrey
                        }
                        Text {
                            objectName: "eqInUseSource"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 21
                            text: corr.source
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(11.5)
                            color: Eq.mutedGrey
                            Accessible.ignored: true
                        }
                    }
                }
                PathButton {
                    objectName: "eqExportCorrection"
                    x: parent.width - 72
                    anchors.verticalCenter: parent.verticalCenter
                    path: menu.downloadPath
                    label: "Export as ParametricEQ.txt"
                    onPress: () => corr.exportNow()
                }
                PathButton {
                    objectName: "eqNoCorrection"
                    x: parent.width - 38
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "close"
                    label: "No correction"
                    onPress: () => corr.clear()
                }
            }
            Text {
                objectName: "eqExportNote"
                visible: corr.exportNote !== ""
                x: 16
                width: parent.width - 32
                topPadding: 8
                text: corr.exportNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.3
                font: Eq.font(12)
                color: Eq.red
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Item { width: 1; height: corr.hasCorrection ? 12 : 0 }

            EqSeg {
                objectName: "eqCorrectionTabs"
                x: 12
                width: parent.width - 24
                label: "Correction from"
                expand: true
                options: [{ value: "yours", label: "Yours" }, { value: "all", label: "All" },
                          { value: "import", label: "Import a file" }]
                value: corr.tab
                onChanged: (tab) => corr.chooseTab(tab)
            }
            Item { width: 1; height: 10 }

            Item {
                objectName: "eqCorrectionTabBox"
                width: parent.width
                height: 300
                Loader {
                    anchors.fill: parent
                    // Once the tab the menu opens on is known.
                    active: corr.panelState !== null
                    sourceComponent: corr.tab === "yours" ? yoursTab : corr.tab === "import" ? importTab : allTab
                }
            }

            Rectangle { width: parent.width; height: 1; color: Eq.border }
            Item {
                width: parent.width
                height: 48
                readonly property real share: (width - 24 - 16) / 35
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    EqPillButton {
                        objectName: "eqRevertCorrection"
                        width: parent.parent.share * 11
                        text: "Revert"
                        onPress: corr.canRevert ? () => corr.revert() : null
                    }
                    EqPillButton {
                        objectName: "eqSaveCorrection"
                        width: parent.parent.share * 10
                        text: "Save"
                        tip: corr.saveTip
                        onPress: corr.canSave ? () => corr.save() : null
                    }
                    EqPillButton {
                        objectName: "eqSaveCorrectionAsNew"
                        width: parent.parent.share * 14
                        text: "Save as new"
                        onPress: corr.canSaveAsNew ? () => corr.startNew() : null
                    }
                }
            }
        }
    }

    Component {
        id: allTab
        Item {
            EqHeadphoneSearch {
                x: 12
                width: parent.width - 24
                height: parent.height - 6
                panelState: menu.panelState
            }
        }
    }

    Component {
        id: yoursTab
        Flickable {
            id: yoursList
            objectName: "eqYoursTab"
            clip: true
            contentHeight: yoursColumn.height + 6
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: yoursList.contentHeight > yoursList.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: yoursColumn
                x: 6
                width: yoursList.width - 12

                Loader {
                    active: corr.naming
                    visible: active
                    width: parent.width
                    height: active ? 34 : 0
                    sourceComponent: EqInlineName {
                        objectName: "eqNewCorrectionName"
                        initial: corr.namingCorrection
                        label: "New correction name"
                        onDone: (name) => { corr.saveNamed(name); return true }
                        onCancel: () => corr.cancelNew()
                    }
                }
                Text {
                    objectName: "eqCorrectionsEmpty"
                    visible: corr.emptyNoteShown
                    x: 10
                    height: visible ? 30 : 0
                    verticalAlignment: Text.AlignVCenter
                    text: "Corrections you save show here."
                    textFormat: Text.PlainText
                    font: Eq.font(12.5)
                    color: Eq.mutedGrey
                }
                Repeater {
                    model: corr.yours
                    Item {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "eqUserCorrection" + index
                        width: yoursColumn.width
                        height: 34

                        EqMenuLine {
                            objectName: "eqUserCorrectionLine"
                            width: parent.width - 34
                            height: 34
                            isSelected: row.modelData.current
                            label: row.modelData.name
                            onPress: () => corr.pick(row.modelData.name)
                            Item {
                                anchors.fill: parent
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - count.implicitWidth - 8
                                    spacing: 7
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, parent.width - (mark.visible ? 21 : 0))
                                        text: row.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: Eq.font(13)
                                        color: Eq.nearWhite
                                    }
                                    EqSavedMark {
                                        id: mark
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: row.modelData.saved
                                        fresh: corr.savedFresh
                                    }
                                }
                                Text {
                                    id: count
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.count
                                    textFormat: Text.PlainText
                                    font: Eq.font(11.5)
                                    color: Eq.mutedGrey
                                }
                            }
                        }
                        EqIconButton {
                            objectName: "eqDeleteCorrectionButton"
                            x: parent.width - 32
                            y: 2
                            box: 30; size: 14; radius: 7
                            glyph: "trash"
                            label: "Delete " + row.modelData.name
                            onPress: () => corr.remove(row.modelData.name)
                        }
                    }
                }
                // The correction just deleted, with the way back.
                Item {
                    objectName: "eqCorrectionDeleted"
                    visible: corr.deleted !== ""
                    x: 10
                    width: parent.width - 12
                    height: visible ? 34 : 0
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - undo.width - 8
                        text: corr.deletedNote
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Eq.font(12)
                        color: Eq.mutedGrey
                    }
                    EqPillButton {
                        id: undo
                        objectName: "eqUndoDeleteCorrection"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 26
                        padding: 10
                        text: "Undo"
                        semantics: "Undo deleting " + corr.deleted
                        onPress: () => corr.undoDelete()
                    }
                }
            }
        }
    }

    Component {
        id: importTab
        Item {
            Column {
                x: 14
                width: parent.width - 28

                EqPress {
                    id: zone
                    objectName: "eqDropZone"
                    width: parent.width
                    height: 150
                    radius: 10
                    inset: 0
                    label: "Drop a file here, or choose one"
                    onPress: () => corr.importPath("")

                    readonly property color edge: corr.dropHover ? Eq.violet : zone.hovered ? Eq.dimGrey : Eq.borderHigh
                    onEdgeChanged: outline.requestPaint()

                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: corr.dropHover ? Qt.rgba(Eq.violet.r, Eq.violet.g, Eq.violet.b, 0.08) : "transparent"
                    }
                    Canvas {
                        id: outline
                        anchors.fill: parent
                        onWidthChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.strokeStyle = zone.edge
                            ctx.lineWidth = 1.5
                            ctx.setLineDash([5, 4])
                            ctx.beginPath()
                            ctx.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 10, 10)
                            ctx.stroke()
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        EqGlyph {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 22; height: 22; size: 22
                            path: menu.downloadPath
                            color: corr.dropHover ? Eq.violet : Eq.dimGrey
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Drop a file here, or choose one"
                            textFormat: Text.PlainText
                            font: Eq.font(13.5, 500)
                            color: Eq.nearWhite
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "The file is read on this computer."
                            textFormat: Text.PlainText
                            font: Eq.font(12)
                            color: Eq.mutedGrey
                        }
                    }
                    DropArea {
                        objectName: "eqDropArea"
                        anchors.fill: parent
                        onEntered: (drag) => { if (drag.hasUrls) corr.dropHover = true }
                        onExited: corr.dropHover = false
                        onDropped: (drop) => {
                            corr.drop(drop.urls)
                            drop.accept(Qt.CopyAction)
                        }
                    }
                }
                Text {
                    objectName: "eqImportNote"
                    visible: corr.importNote !== ""
                    width: parent.width
                    topPadding: 10
                    text: corr.importNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.45
                    font: Eq.font(12.5)
                    color: Eq.nearWhite
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Item { width: 1; height: 14 }
                Text {
                    text: "Works with"
                    textFormat: Text.PlainText
                    font: Eq.font(11.5)
                    color: Eq.mutedGrey
                }
                Item { width: 1; height: 8 }
                Column {
                    spacing: 8
                    Repeater {
                        model: corr.sources
                        Row {
                            id: source
                            required property var modelData
                            height: 20
                            Item {
                                width: 112
                                height: 20
                                EqPress {
                                    id: link
                                    objectName: "eqSourceLink"
                                    visible: source.modelData.site !== ""
                                    width: linkRow.implicitWidth
                                    height: 20
                                    label: source.modelData.linkLabel
                                    tip: source.modelData.linkTip
                                    onPress: () => corr.openSite()
                                    Row {
                                        id: linkRow
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 3
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: source.modelData.name
                                            textFormat: Text.PlainText
                                            font: Eq.font(12.5, 600)
                                            color: link.hovered ? Eq.nearWhite : Eq.lightViolet
                                        }
                                        EqGlyph {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 11; height: 11; size: 11
                                            path: menu.outPath
                                            color: link.hovered ? Eq.nearWhite : Eq.lightViolet
                                        }
                                    }
                                }
                                Text {
                                    visible: source.modelData.site === ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: source.modelData.name
                                    textFormat: Text.PlainText
                                    font: Eq.font(12.5, 600)
                                    color: Eq.nearWhite
                                }
                            }
                            Repeater {
                                model: source.modelData.files
                                Item {
                                    required property string modelData
                                    width: chip.width + 6
                                    height: 20
                                    Rectangle {
                                        id: chip
                                        width: file.implicitWidth + 12
                                        height: 20
                                        radius: 5
                                        color: "transparent"
                                        border.width: 1
                                        border.color: Eq.border
                                        Text {
                                            id: file
                                            anchors.centerIn: parent
                                            text: parent.parent.modelData
                                            textFormat: Text.PlainText
                                            font: Eq.font(11, 400, true)
                                            color: Eq.dimGrey
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
