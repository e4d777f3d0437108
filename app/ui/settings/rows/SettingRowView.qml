import QtQuick
import Kestrand

// One row of the settings as the user sees it: a panel row is its panel; every other row is a
// kit row with the control of its kind, and, when nested, its shown children in a well under it
// (dimmed while they do not apply). Every change goes through the row model.
Item {
    id: view

    required property SettingRowModel row
    property bool flash: false
    property string flashId: ""
    // The dialog's keys of drawn rows: { register(id, item), unregister(id, item) }, or null.
    property var keys: null
    property string density: "" // empty: the row chooses
    property bool nested: true

    readonly property bool isPanel: row.kind === "panel" || row.kind === "command"
    readonly property bool wellShown: nested && row.children.length > 0
    readonly property alias kitRow: kitRow

    objectName: "settingRow:" + row.rowId
    implicitWidth: 560
    implicitHeight: isPanel ? panelBox.height : column.height

    Component.onCompleted: if (keys) keys.register(row.rowId, view)
    Component.onDestruction: if (keys) keys.unregister(row.rowId, view)

    // A panel row: the panel alone, tinted while flashed.
    Rectangle {
        id: panelBox
        visible: view.isPanel
        width: parent.width
        height: visible && panel.item ? panel.item.implicitHeight : 0
        color: view.flash ? "#1A7C5CFF" : "transparent"
        Behavior on color { ColorAnimation { duration: 300 } }
        SettingViewLoader {
            id: panel
            anchors.fill: parent
            active: view.isPanel
            settingView: view.row.view
        }
    }

    Column {
        id: column
        visible: !view.isPanel
        width: parent.width

        KitRow {
            id: kitRow
            width: parent.width
            label: view.row.label
            desc: view.row.desc
            modified: view.row.modified
            tags: view.row.tags
            onReset: view.row.modified ? () => view.row.reset() : null
            resetTip: view.row.resetTip
            control: view.controlFor(view.row.kind)
            controlWidth: view.row.controlWidth
            density: view.density !== "" ? view.density : view.row.density
            blocked: view.row.blocked ? { text: view.row.blockText, linkLabel: view.row.blockActionLabel,
                                          onLink: view.row.blockActionLabel !== "" ? () => view.row.runBlockAction() : null }
                                      : null
            flash: view.flash
            stacked: view.row.stacked
            narrow: view.row.kind === "seg" ? narrowSelect : null
            keepResetSlot: view.row.keepResetSlot
            alignToWell: view.wellShown
            below: view.row.kind === "cards" ? cardsBelow : view.row.kind === "compound" ? compoundBelow : null
        }

        KitWell {
            id: well
            objectName: "settingWell:" + view.row.rowId
            visible: view.wellShown
            width: parent.width
            off: !view.row.childrenOn
            Repeater {
                model: view.wellShown ? view.row.children : []
                // A row draws its children through a loader: a file cannot hold itself.
                Loader {
                    required property var modelData
                    width: well.width - 24 - 2
                    Component.onCompleted: setSource(Qt.resolvedUrl("SettingRowView.qml"), {
                        row: modelData,
                        keys: view.keys,
                        density: "well",
                        nested: true
                    })
                    onLoaded: {
                        item.flash = Qt.binding(() => view.flashId !== "" && view.flashId === modelData.rowId)
                        item.flashId = Qt.binding(() => view.flashId)
                    }
                }
            }
        }
    }

    function controlFor(kind) {
        switch (kind) {
        case "switch": return switchControl
        case "number": return numberControl
        case "drop": return dropControl
        case "seg": return segControl
        case "fact": return factControl
        case "control": return viewControl
        default: return null
        }
    }

    Component {
        id: switchControl
        KitSwitch {
            objectName: "settingSwitch"
            value: view.row.switchOn
            label: view.row.label
            onChanged: (on) => view.row.setSwitch(on)
        }
    }
    Component {
        id: numberControl
        KitStepper {
            objectName: "settingStepper"
            row: view.row
            value: view.row.number
            onChanged: (value) => view.row.setNumber(value)
        }
    }
    Component {
        id: dropControl
        KitSelect {
            objectName: "settingSelect"
            fieldWidth: 220
            value: view.row.choiceLabel
            fieldLabel: view.row.label
            onOpen: (face) => view.row.openMenu(face, 220)
        }
    }
    Component {
        id: narrowSelect
        KitSelect {
            objectName: "settingNarrowSelect"
            fieldWidth: 220
            value: view.row.choiceLabel
            fieldLabel: view.row.label
            onOpen: (face) => view.row.openMenu(face, 220)
        }
    }
    Component {
        id: segControl
        KitSeg {
            objectName: "settingSeg"
            options: view.row.options.map((option) => ({ value: option.index, label: option.label, icon: option.icon }))
            value: {
                const chosen = view.row.options.find((option) => option.selected)
                return chosen ? chosen.index : -1
            }
            label: view.row.label
            segmentHeight: 28
            fontSize: 12.5
            onChanged: (index) => view.row.pick(index)
        }
    }
    Component {
        id: factControl
        FxText {
            objectName: "settingFact"
            width: view.row.controlWidth
            horizontalAlignment: Text.AlignRight
            style: Kit.descStyle
            text: view.row.fact
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Component {
        id: viewControl
        SettingViewLoader { settingView: view.row.view }
    }
    Component {
        id: compoundBelow
        SettingViewLoader { settingView: view.row.view }
    }
    Component {
        id: cardsBelow
        KitCardGrid {
            objectName: "settingCards"
            count: view.row.options.length
            minWidth: view.row.cardMinWidth
            gap: 10
            label: view.row.label
            card: KitChoiceCard {
                // The grid's cell is the card's loader, which knows its place.
                readonly property int index: parent ? parent.index : 0
                readonly property var option: view.row.options[index]
                objectName: "settingCard"
                isSelected: option.selected
                text: option.label
                desc: option.desc
                art: option.preview.source.toString() !== "" ? cardArt : null
                onTap: () => view.row.pick(index)
                Component {
                    id: cardArt
                    // A picture made once follows its card's choice from then on.
                    SettingViewLoader {
                        settingView: option.preview
                        onLoaded: if (item && item.hasOwnProperty("selected")) item.selected = Qt.binding(() => option.selected)
                    }
                }
            }
        }
    }
}
