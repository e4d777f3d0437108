import QtQuick
import Kestrand

// "Add a rule": Show only or Hide, what kind of item, a search, and one of the server's items.
// `open(anchor)` returns the route, which closes with the new rule ({show, kind, id, name}) or
// with nothing.
QtObject {
    id: launcher

    property var server: null
    property var rules: []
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
            objectName: "ksRulePicker"
            dialogWidth: 520
            title: "Add a rule"
            subtitle: "Hide part of your library from them, or show them only part of it."

            KsRulePickerModel {
                id: picking
                server: launcher.server
                rules: launcher.rules
                onChosen: (rule) => launcher.route.close(rule)
                onFieldCleared: {
                    search.text = ""
                    search.forceFocus()
                }
            }
            readonly property alias model: picking
            Component.onCompleted: {
                launcher.model = picking
                Qt.callLater(() => { if (search) search.forceFocus() })
            }
            Component.onDestruction: picking.closed()

            Column {
                width: parent.width
                spacing: 8
                KitFieldLabel { width: parent.width; label: "Rule" }
                KitSeg {
                    objectName: "ksPickerShow"
                    label: "Rule"
                    options: [{ value: false, label: "Hide", icon: "eyeOff" }, { value: true, label: "Show only", icon: "eye" }]
                    value: picking.show
                    onChanged: (value) => picking.show = value
                }
                KitHelper { objectName: "ksPickerNote"; width: parent.width; text: picking.showNote }
                Item { width: 1; height: 8 }
                KitFieldLabel { width: parent.width; label: "Match by" }
                KitSeg {
                    objectName: "ksPickerKind"
                    width: parent.width
                    expand: true
                    label: "Match by"
                    options: picking.kindOptions
                    value: picking.kind
                    onChanged: (value) => picking.pickKind(value)
                }
                Item { width: 1; height: 8 }
                KitFieldLabel { width: parent.width; label: picking.findLabel }
                Item {
                    width: parent.width
                    height: search.height
                    Keys.onUpPressed: picking.move(-1)
                    Keys.onDownPressed: picking.move(1)
                    KitInput {
                        id: search
                        width: parent.width
                        fieldName: "ksPickerSearch"
                        text: picking.query
                        icon: "search"
                        label: picking.findLabel
                        hint: picking.hint
                        onChanged: (text) => picking.typed(text)
                        onSubmitted: () => {
                            picking.submit()
                            search.forceFocus()
                        }
                    }
                }
                Rectangle {
                    objectName: "ksPickerResults"
                    visible: picking.showsBox
                    width: parent.width
                    height: picking.results.length === 0 ? 52 : Math.min(272, list.contentHeight + 8)
                    radius: 12
                    color: "#15151A"
                    border.width: 1
                    border.color: "#24222A"
                    clip: true
                    FxText {
                        objectName: "ksPickerEmpty"
                        visible: picking.results.length === 0
                        x: 14
                        y: 4
                        width: parent.width - 28
                        height: 44
                        elide: Text.ElideRight
                        style: Kit.style({ size: 13, color: picking.error !== "" ? "#FF9E9E" : Kit.dim })
                        text: picking.emptyLine
                    }
                    ListView {
                        id: list
                        x: 4
                        y: 4
                        width: parent.width - 8
                        height: parent.height - 8
                        interactive: contentHeight > height
                        boundsBehavior: Flickable.StopAtBounds
                        model: picking.results
                        currentIndex: picking.highlight
                        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                        delegate: KsResultRow {
                            required property var modelData
                            required property int index
                            width: list.width
                            result: modelData
                            onChoose: () => picking.choose(index)
                        }
                    }
                }
            }

            note: Component {
                FxText { style: Kit.style({ size: 12.5, color: Kit.dim }); text: "Choose a result to add it." }
            }
            actions: [
                KitButton { objectName: "ksPickerCancel"; kind: "secondary"; text: "Cancel"; onTap: () => launcher.route.close(undefined) }
            ]
        }
    }
}
