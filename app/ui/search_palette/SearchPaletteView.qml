import QtQuick
import Kestrand

// The search palette on screen: over the whole window, the palette's card hangs at the top
// centre (or in the middle when centred), wide with its search bar, scope tabs, results and key
// hints, or slim in a small or narrow window. Every key typed in the field goes to the model
// first; what it does not take edits the text. What is shown follows the model.
Item {
    id: view
    objectName: "searchPaletteView"

    property var launcher: null
    readonly property alias model: finder
    // The text field's content.
    property alias query: field.text
    readonly property bool slim: finder.isSlim(width, height)
    // The rows' styles, made once for every row.
    readonly property QtObject rowLooks: QtObject {
        readonly property var title: Fx.derive(Fx.row, 13.5, Fx.text, 500)
        readonly property var line: Fx.derive(Fx.row, 12, Fx.sub)
        readonly property var message: Fx.derive(Fx.row, 12, Fx.accent)
        readonly property var library: Fx.derive(Fx.row, 11.5, Fx.dim)
        readonly property var mono: Fx.monoAt(11, Fx.sub, 500)
        readonly property var more: FxKit.iconButtonLook(false, false, false, false, true, undefined, 16, false, false)
    }
    readonly property real margin: slim ? 12 : 24
    readonly property real topMargin: slim ? 12 : (finder.centered ? 24 : 96)

    implicitWidth: Window.window ? Window.window.width : 1000
    implicitHeight: Window.window ? Window.window.height : 800

    SearchPaletteModel {
        id: finder
        objectName: "searchPalette"
        pages: view.launcher ? view.launcher.pages : null
        navigator: view.launcher ? view.launcher.navigator : null
        startScope: view.launcher ? view.launcher.scope : "all"
        centered: view.launcher ? view.launcher.centered : false
        addTo: view.launcher && view.launcher.addTo ? view.launcher.addTo : ({})
        hereFromNavigator: view.launcher ? view.launcher.here : false
        openCallback: view.launcher ? view.launcher.openWith : undefined
        addedCallback: view.launcher ? view.launcher.afterAdd : undefined
        onCloseRequested: if (view.launcher && view.launcher.route) view.launcher.route.close(undefined)
        Component.onCompleted: start()
    }
    // A click outside the card closes the palette through the dialog's own backdrop; so does the
    // route's Escape when the field does not hold the focus.
    Connections {
        target: view.launcher ? view.launcher.route : null
        function onClosedWith(value) { finder.close() }
    }
    Component.onCompleted: Qt.callLater(() => field.forceActiveFocus())

    readonly property real cardWidth: Math.max(0, Math.min(slim ? 480 : 680, width - 2 * margin))
    readonly property real cardLimit: Math.max(0, Math.min(slim ? 600 : 640,
                                                           height - (finder.centered ? 2 * margin : topMargin + margin)))

    Item {
        id: card
        objectName: "searchPaletteCard"
        width: view.cardWidth
        height: Math.min(view.cardLimit, column.implicitHeight)
        x: Math.round((view.width - width) / 2)
        y: finder.centered ? Math.round((view.height - height) / 2) : view.topMargin

        // Presses on the card stay on it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        DialogSurface {
            anchors.fill: parent
            color: Fx.panel
            radius: 16
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: Fx.line
            z: 2
        }

        Column {
            id: column
            width: parent.width
            clip: true
            readonly property real fixedHeight: bar.height + tabs.height + (footer.visible ? footer.height : 0)
            height: card.height

            // The search bar.
            Item {
                id: bar
                objectName: "searchBar"
                width: parent.width
                height: view.slim ? 46 : 58
                FxIcon {
                    id: glass
                    x: view.slim ? 14 : 20
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    size: view.slim ? 16 : 20
                    color: Fx.sub
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    anchors.left: glass.right
                    anchors.leftMargin: view.slim ? 10 : 14
                    anchors.right: trailing.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    focus: true
                    color: Fx.text
                    font: Fx.derive(Fx.body, view.slim ? 14.5 : 17, Fx.text, 400).font
                    selectionColor: Fx.accentSoft
                    selectByMouse: true
                    onTextChanged: finder.typed(text)
                    Keys.onPressed: (event) => { event.accepted = finder.key(event.key, event.modifiers) }
                    FxText {
                        objectName: "searchHint"
                        anchors.fill: parent
                        visible: field.text === ""
                        style: Fx.derive(Fx.body, view.slim ? 14.5 : 17, Fx.dim, 400)
                        text: view.slim ? finder.slimFieldHint : finder.wideFieldHint
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: view.slim ? 9 : 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    SearchScopeChip {
                        objectName: "scopeChip"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !view.slim && finder.chip.shown
                        chip: finder.chip
                        onToggle: finder.toggleScope()
                    }
                    FxKbd {
                        objectName: "escCap"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !view.slim
                        keys: "esc"
                    }
                    FxIconButton {
                        objectName: "closeButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: view.slim
                        boxSize: 28
                        iconSize: 16
                        icon: "x"
                        tooltip: "Close (Esc)"
                        action: () => finder.close()
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.divider }
            }

            // The scope tabs.
            Item {
                id: tabs
                objectName: "scopeTabs"
                width: parent.width
                height: view.slim ? 38 : 42
                Flickable {
                    id: strip
                    anchors.left: parent.left
                    anchors.leftMargin: view.slim ? 8 : 12
                    anchors.right: tabKey.visible ? tabKey.left : parent.right
                    anchors.rightMargin: 8
                    height: parent.height
                    contentWidth: tabRow.implicitWidth
                    contentHeight: height
                    clip: true
                    interactive: contentWidth > width
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.HorizontalFlick
                    Row {
                        id: tabRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Repeater {
                            model: finder.tabs
                            SearchScopeTab {
                                required property var modelData
                                tab: modelData
                                art: finder.hereArt
                                onChosen: finder.showScope(modelData.scope)
                            }
                        }
                    }
                }
                Row {
                    id: tabKey
                    visible: !view.slim
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    FxKbd { keys: "tab"; anchors.verticalCenter: parent.verticalCenter }
                    FxText {
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.row, 12, Fx.dim)
                        text: "to filter"
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.divider }
            }

            // The results.
            Item {
                id: results
                objectName: "searchResults"
                width: parent.width
                readonly property string state: finder.resultsState
                readonly property real wanted: state === "list" ? list.contentHeight + 12
                                               : state === "loading" ? 120
                                               : state === "noHereMatches" || state === "noResults" ? 140
                                               : state === "failed" ? 160 : hintLine.implicitHeight + 56
                height: Math.max(0, Math.min(wanted, view.cardLimit - column.fixedHeight))

                FxText {
                    id: hintLine
                    objectName: "typingHint"
                    visible: results.state === "typeHere" || results.state === "typeToSearch"
                    x: 24
                    width: parent.width - 48
                    anchors.verticalCenter: parent.verticalCenter
                    style: Fx.derive(Fx.row, 13.5, Fx.sub)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: finder.typingHint
                }
                FxEmpty {
                    objectName: "noMatches"
                    anchors.fill: parent
                    visible: results.state === "noHereMatches" || results.state === "noResults"
                    title: results.state === "noHereMatches" ? "No tracks match" : "No results"
                    hint: results.state === "noHereMatches" ? "Tab searches everywhere." : "Try fewer words, or another type above."
                }
                FxError {
                    objectName: "searchFailed"
                    anchors.fill: parent
                    visible: results.state === "failed"
                    error: visible ? finder.error : null
                }
                FxLoading {
                    objectName: "searchLoading"
                    anchors.fill: parent
                    visible: results.state === "loading"
                }
                ListView {
                    id: list
                    objectName: "resultList"
                    anchors.fill: parent
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    visible: results.state === "list"
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // Rows are made as they come into view: a first letter makes only those shown.
                    cacheBuffer: 0
                    // Rows that leave the list are kept for the next answer's rows, which are
                    // then filled in instead of made.
                    reuseItems: true
                    model: finder.rowModel
                    // Rows changed in place are laid out at once, as a new list would be, and not
                    // only before the next frame. The height follows the laid-out rows, so the
                    // layout it asks for comes after the binding that set it.
                    onHeightChanged: Qt.callLater(forceLayout)
                    Connections {
                        target: finder
                        function onRowsChanged() { list.forceLayout() }
                        function onChanged() { list.forceLayout() }
                        function onSelectedChanged() { list.keepSelectedInView() }
                    }
                    // The selected row stays in view, with its group's heading when it is the
                    // group's first. Rows not made yet lie where the list guesses (headings and
                    // hits differ in height), so a row made by the first move may stand a few
                    // pixels off: the second move places it where it really is.
                    function keepSelectedInView() {
                        const rows = finder.selectedRows
                        if (rows.last === undefined) return
                        for (let pass = 0; pass < 2; ++pass) {
                            positionViewAtIndex(rows.last, ListView.Contain)
                            positionViewAtIndex(rows.first, ListView.Contain)
                        }
                    }
                    Binding {
                        target: finder
                        property: "pageHits"
                        value: Math.max(1, Math.floor(list.height / (view.slim ? 40 : 46)) - 1)
                    }
                    // A row is changed in place by the next answer; a heading stays a heading.
                    delegate: Loader {
                        id: slot
                        required property var entry
                        width: list.width
                        sourceComponent: entry.type === "label" ? heading : row
                        Component {
                            id: heading
                            Item {
                                height: 30
                                FxLabel {
                                    objectName: "groupHeading"
                                    x: view.slim ? 14 : 20
                                    anchors.bottom: parent.bottom
                                    anchors.bottomMargin: 6
                                    width: list.width - 2 * x
                                    elide: Text.ElideRight
                                    label: slot.entry.heading
                                }
                            }
                        }
                        Component {
                            id: row
                            SearchResultRow {
                                width: list.width
                                hit: slot.entry
                                slim: view.slim
                                looks: view.rowLooks
                                paletteModel: finder
                                selected: slot.entry.index === finder.selected
                            }
                        }
                    }
                    SmoothWheel { flickable: list }
                }
            }

            // The key hints.
            Item {
                id: footer
                objectName: "searchFooter"
                visible: !view.slim
                width: parent.width
                height: 40
                Rectangle { width: parent.width; height: 1; color: Fx.divider }
                // The hints that fit beside the count; one that would reach it is left out.
                Item {
                    id: hintArea
                    x: 16
                    height: parent.height
                    width: Math.max(0, resultCount.x - x - 16)
                    clip: true
                    Row {
                        id: hintRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 16
                        // By count, so that hints that change their texts (at each letter and
                        // move of the selection) keep their items.
                        Repeater {
                            model: finder.footerHints.length
                            SearchHint {
                                required property int index
                                readonly property var hint: finder.footerHints[index] ?? ({ keys: [], label: "" })
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                keys: hint.keys
                                label: hint.label
                                opacity: x + width <= hintArea.width ? 1 : 0
                            }
                        }
                    }
                }
                Mono {
                    id: resultCount
                    objectName: "resultCount"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    text: finder.resultCount
                }
            }
        }
    }
}
