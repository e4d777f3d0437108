import QtQuick
import Kestrand

// The headphone list of the correction menu: a search field, one chip per form, and every model
// that matches, pinned ones first. A row picks its shown measurement; the chevron opens the
// model's other measurements under it.
Item {
    id: view
    objectName: "eqHeadphoneSearch"

    property EqPanelState panelState: null
    // The database file; the shipped one when empty.
    property string path: ""
    // What the search field holds.
    property alias text: field.text

    implicitWidth: 300
    implicitHeight: 300

    // Line glyphs on the 24-unit grid that the equalizer's own set lacks.
    readonly property string magnifierPath: "M11 4a7 7 0 1 1 0 14a7 7 0 1 1 0-14zM16 16l4.5 4.5"
    readonly property string pinPath: "M9 4h6M10 4v6l-3 4h10l-3-4V4M12 14v6"
    readonly property string chevronPath: "M6 9l6 6l6-6"
    readonly property string inEarPath: "M9 5h4a4 4 0 0 1 0 8h-1v5a2 2 0 0 1-4 0v-9a4 4 0 0 1 1-4z"

    // The glyph of a form: headphones over the head for "over-ear" and any other form.
    component FormGlyph: Item {
        id: formGlyph
        property string form: ""
        property real size: 16
        property color color: Eq.mutedGrey
        width: size
        height: size
        EqGlyph {
            visible: formGlyph.form !== "in-ear"
            anchors.fill: parent
            size: formGlyph.size
            glyph: formGlyph.form === "earbud" ? "earbuds" : "headphones"
            color: formGlyph.color
        }
        EqGlyph {
            visible: formGlyph.form === "in-ear"
            anchors.fill: parent
            size: formGlyph.size
            path: view.inEarPath
            color: formGlyph.color
        }
    }

    EqHeadphoneSearchState {
        id: search
        path: view.path
        panelState: view.panelState
        onScrollToTop: list.contentY = 0
        onCentreCurrent: Qt.callLater(() => {
            const offset = search.centredOffset(list.height, Math.max(0, list.contentHeight - list.height))
            if (offset >= 0) list.contentY = offset
        })
    }

    // The search field takes the keys once the view is first shown.
    Component.onCompleted: {
        search.open()
        Qt.callLater(() => { if (view && view.visible) field.forceActiveFocus() })
    }

    Column {
        anchors.fill: parent
        spacing: 10

        Rectangle {
            id: box
            objectName: "eqHeadphoneSearchBox"
            width: parent.width
            height: 36
            radius: 9
            color: Eq.plot
            border.width: 1
            border.color: field.activeFocus ? Eq.violet : Eq.border

            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: box.radius + 3
                color: "transparent"
                border.width: 3
                border.color: Qt.rgba(Eq.violet.r, Eq.violet.g, Eq.violet.b, 0.25)
                visible: field.activeFocus
            }
            EqGlyph {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16; size: 16
                path: view.magnifierPath
                color: Eq.mutedGrey
            }
            TextInput {
                id: field
                objectName: "eqHeadphoneSearchField"
                x: 34
                width: parent.width - x - (clear.visible ? 40 : 10)
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: Eq.font(13)
                color: Eq.nearWhite
                selectionColor: Eq.violet
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: "Search headphones"
                onTextChanged: search.search(text)
                Keys.onReturnPressed: search.pickFirst()
                Keys.onEnterPressed: search.pickFirst()

                Text {
                    objectName: "eqHeadphoneSearchHint"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === ""
                    text: search.hint
                    textFormat: Text.PlainText
                    font: Eq.font(13)
                    color: Eq.mutedGrey
                }
            }
            EqPress {
                id: clear
                objectName: "eqHeadphoneSearchClear"
                visible: field.text !== ""
                x: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28
                radius: 7
                inset: -2
                label: "Clear the search"
                onPress: () => { field.text = ""; field.forceActiveFocus() }
                EqGlyph {
                    anchors.centerIn: parent
                    width: 14; height: 14; size: 14
                    glyph: "close"
                    color: clear.hovered ? Eq.nearWhite : Eq.mutedGrey
                }
            }
        }

        Row {
            spacing: 6
            Repeater {
                model: search.chips
                delegate: EqPress {
                    id: chip
                    required property var modelData
                    readonly property bool chosen: search.form === modelData.form
                    objectName: "eqHeadphoneChip_" + modelData.form
                    width: chipRow.implicitWidth + 20
                    height: 26
                    radius: 999
                    inset: -2
                    label: modelData.label
                    toggled: chosen
                    onPress: () => { field.forceActiveFocus(); search.showForm(chip.modelData.form) }

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: chip.chosen ? Eq.violetDark : chip.hovered ? Eq.raisedHigh : "transparent"
                        border.width: 1
                        border.color: chip.chosen ? Eq.violet : Eq.border
                        Behavior on color { ColorAnimation { duration: 100 } }
                    }
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        FormGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 14
                            form: chip.modelData.form
                            color: chipText.color
                        }
                        Text {
                            id: chipText
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            font: Eq.font(12)
                            color: chip.chosen ? Eq.paleViolet : chip.hovered ? Eq.nearWhite : Eq.mutedGrey
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: parent.height - box.height - 26 - 2 * parent.spacing

            Text {
                objectName: "eqHeadphoneSearchNote"
                visible: search.note !== ""
                x: 4; y: 8
                width: parent.width - 8
                text: search.note
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Eq.font(12.5)
                color: Eq.mutedGrey
            }
            ListView {
                id: list
                objectName: "eqHeadphoneList"
                anchors.fill: parent
                visible: search.note === ""
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: search
                delegate: Loader {
                    required property int index
                    required property string kind
                    required property string name
                    required property string form
                    required property string formLabel
                    required property string source
                    required property string detail
                    required property string label
                    required property bool current
                    required property bool pinned
                    required property bool expandable
                    required property bool expanded
                    required property real lineHeight
                    width: ListView.view.width
                    height: lineHeight
                    sourceComponent: kind === "model" ? modelRow : kind === "measurement" ? measurementRow : rule
                }
            }
        }
    }

    Component {
        id: rule
        Item {
            Rectangle { x: 10; width: parent.width - 20; height: 1; anchors.verticalCenter: parent.verticalCenter; color: Eq.border }
        }
    }

    Component {
        id: modelRow
        Item {
            id: row
            readonly property var line: parent
            property bool rowHovered: hover.hovered
            objectName: "eqHeadphoneRow_" + line.name

            HoverHandler { id: hover }

            EqPress {
                id: press
                anchors.fill: parent
                radius: 8
                inset: 0
                label: row.line.label
                selected: row.line.current
                onPress: () => search.pick(row.line.index)
                onSecondaryTapDown: (point) => FxMenuHost.show(press, press.mapToItem(null, point.x, point.y), [
                    { label: row.line.pinned ? "Unpin" : "Pin to the top", icon: "pin",
                      onTap: () => search.pin(row.line.name, !row.line.pinned) }
                ], { minWidth: 200 })

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: row.line.current ? Eq.violetDark : press.hovered ? Eq.raised : "transparent"
                    Behavior on color { ColorAnimation { duration: 100 } }
                }
                FormGlyph {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    form: row.line.form
                    color: row.line.current ? Eq.violet : Eq.mutedGrey
                }
                Column {
                    x: 36
                    width: parent.width - x - 62
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.line.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Eq.font(13)
                        color: Eq.nearWhite
                    }
                    Row {
                        width: parent.width
                        spacing: 6
                        Text {
                            width: Math.min(implicitWidth, parent.width - (tick.visible ? 20 : 0))
                            text: row.line.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Eq.font(11.5)
                            color: Eq.mutedGrey
                        }
                        EqGlyph {
                            id: tick
                            visible: row.line.current
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12; height: 12; size: 12
                            glyph: "check"
                            color: Eq.paleViolet
                        }
                    }
                }
            }
            EqPress {
                id: pinButton
                objectName: "eqHeadphonePin_" + row.line.name
                x: parent.width - 36 - width
                y: 8
                width: 28; height: 28
                radius: 7
                inset: -2
                opacity: row.line.pinned || hovered || focused || row.rowHovered ? 1 : 0
                label: (row.line.pinned ? "Unpin " : "Pin ") + row.line.name
                tip: row.line.pinned ? "Unpin" : "Pin to the top"
                toggled: row.line.pinned
                onPress: () => search.pin(row.line.name, !row.line.pinned)
                EqGlyph {
                    anchors.centerIn: parent
                    width: 14; height: 14; size: 14
                    path: view.pinPath
                    strokeWidth: row.line.pinned ? 2.5 : 1.75
                    color: row.line.pinned ? Eq.violet : pinButton.hovered ? Eq.nearWhite : Eq.mutedGrey
                }
            }
            EqPress {
                id: expandButton
                objectName: "eqHeadphoneExpand_" + row.line.name
                visible: row.line.expandable
                x: parent.width - 6 - width
                y: 8
                width: 28; height: 28
                radius: 7
                inset: -2
                readonly property string tipText: (row.line.expanded ? "Hide" : "Show") + " the other measurements"
                label: tipText + " of " + row.line.name
                tip: tipText
                toggled: row.line.expanded
                onPress: () => search.toggleExpanded(row.line.name)
                EqGlyph {
                    anchors.centerIn: parent
                    width: 14; height: 14; size: 14
                    path: view.chevronPath
                    rotation: row.line.expanded ? 180 : 0
                    color: expandButton.hovered ? Eq.nearWhite : Eq.mutedGrey
                }
            }
        }
    }

    Component {
        id: measurementRow
        EqPress {
            id: press
            readonly property var line: parent
            objectName: "eqHeadphoneMeasurement_" + line.name + "_" + line.source
            radius: 7
            inset: 0
            label: line.label
            selected: line.current
            onPress: () => search.pick(press.line.index)

            Rectangle {
                x: 36
                width: parent.width - x
                height: parent.height
                radius: 7
                color: press.line.current ? Eq.violetDark : press.hovered ? Eq.raised : "transparent"
                Behavior on color { ColorAnimation { duration: 100 } }
            }
            Row {
                x: 48
                width: parent.width - x - 62
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    width: Math.min(implicitWidth, parent.width - 20)
                    text: press.line.source
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Eq.font(12.5)
                    color: Eq.nearWhite
                }
                EqGlyph {
                    visible: press.line.current
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12; height: 12; size: 12
                    glyph: "check"
                    color: Eq.paleViolet
                }
            }
        }
    }
}
