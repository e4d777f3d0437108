import QtQuick
import QtQuick.Controls
import Kestrand

// The settings dialog: a title bar with the close button, the navigation column (the search, the
// switch between all and changed rows, the page list with its sections or the search results)
// and the content pane with the page's header, its groups and their rows, or an open sub-page.
// What is shown follows the model; this file lays it out, scrolls and reports the scroll.
Item {
    id: dialog

    property var stores: null
    property var settings: null
    property string page: ""
    property string row: ""
    signal closeAsked()

    readonly property alias model: settingsState
    readonly property alias content: content
    readonly property alias nav: navList
    readonly property alias searchField: search
    readonly property real windowWidth: Window.window ? Window.window.width : 1280
    readonly property real windowHeight: Window.window ? Window.window.height : 900
    readonly property real bodyWidth: width - 2 * 16
    readonly property real navWidth: bodyWidth >= 760 ? 256 : 188

    objectName: "settingsDialog"
    width: Math.min(1260, windowWidth - 48)
    height: windowHeight - 48
    Accessible.role: Accessible.Dialog
    Accessible.name: "Settings"

    SettingsDialogModel {
        id: settingsState
        stores: dialog.stores
        settings: dialog.settings
        page: dialog.page
        row: dialog.row
        onFrameWanted: if (dialog.Window.window) dialog.Window.window.update()
        onScrollContentToTop: content.contentY = 0
        onRestoreScrolls: (scroll, navScroll) => {
            content.contentY = Math.max(0, Math.min(scroll, content.maxY))
            navList.contentY = Math.max(0, Math.min(navScroll, navList.maxY))
        }
        onScrollToGroup: (groupId) => {
            const block = groupKeys.item(groupId)
            if (!block) { settingsState.sectionScrollEnded(); return }
            const top = block.mapToItem(content.contentItem, 0, 0).y
            dialog.glideTo(Math.max(0, Math.min(top, content.maxY)), true)
        }
        onScrollToRow: (rowId) => {
            const view = rowKeys.item(rowId)
            if (!view) return
            const middle = view.mapToItem(content.contentItem, 0, view.height / 2).y - content.height / 2
            dialog.glideTo(Math.max(0, Math.min(middle, content.maxY)), false)
        }
    }
    Connections {
        target: dialog.Window.window
        function onFrameSwapped() { settingsState.frameDrawn() }
    }
    Component.onDestruction: settingsState.close()

    // Drawn rows and group blocks by id, for the go-to, the section scroll and the scroll spy.
    QtObject {
        id: rowKeys
        property var items: ({})
        function register(id, item) { items[id] = item }
        function unregister(id, item) { if (items[id] === item) delete items[id] }
        function item(id) { return items[id] || null }
    }
    QtObject {
        id: groupKeys
        property var items: ({})
        function register(id, item) { items[id] = item }
        function unregister(id, item) { if (items[id] === item) delete items[id] }
        function item(id) { return items[id] || null }
    }

    function glideTo(y, section) {
        glide.stop()
        glide.section = section
        glide.to = y
        glide.start()
    }
    NumberAnimation {
        id: glide
        property bool section: false
        target: content
        property: "contentY"
        duration: 200
        easing.type: Easing.OutCubic
        // The target was taken before the last rows were laid out: back within the content.
        onStopped: {
            content.returnToBounds()
            if (section) settingsState.sectionScrollEnded()
        }
    }

    function spy() {
        if (content.height <= 0) return
        const blocks = []
        for (let i = 0; i < groupRepeater.count; ++i) {
            const block = groupRepeater.itemAt(i)
            if (!block || !block.visible) continue
            blocks.push({ id: block.group.groupId, top: block.mapToItem(content, 0, 0).y })
        }
        settingsState.spy(blocks, content.height, content.contentY, content.maxY)
    }

    Shortcut {
        sequences: ["Ctrl+F", "Meta+F"]
        autoRepeat: true
        context: Qt.WindowShortcut
        onActivated: search.forceFocus()
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "#0E0E12"
        border.width: 1
        border.color: "#23232B"
    }

    // The title bar.
    Item {
        id: titleBar
        x: 16
        width: parent.width - 32
        height: 52
        FxText {
            objectName: "settingsTitle"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            style: Kit.style({ size: 15, weight: 650 })
            text: "Settings"
        }
        KitIconButton {
            objectName: "settingsClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "x"
            tooltip: "Close"
            label: "Close"
            onTap: () => dialog.closeAsked()
        }
    }

    // The navigation column.
    Item {
        id: navColumn
        x: 16
        y: titleBar.height
        width: dialog.navWidth
        height: dialog.height - y - 16

        KitInput {
            id: search
            objectName: "settingsSearch"
            width: parent.width
            inputHeight: 32
            icon: "search"
            hint: "Search settings"
            label: "Search settings"
            fieldName: "settingsSearchField"
            text: settingsState.query
            onChanged: (text) => settingsState.query = text
            onSubmitted: () => settingsState.submitSearch()
        }
        KitIconButton {
            objectName: "settingsSearchClear"
            visible: settingsState.query !== ""
            anchors.right: search.right
            anchors.rightMargin: 2
            anchors.verticalCenter: search.verticalCenter
            icon: "x"
            tooltip: "Clear"
            label: "Clear the search"
            onTap: () => settingsState.query = ""
        }

        KitSeg {
            id: modifiedSwitch
            objectName: "settingsModifiedSwitch"
            y: search.height + 10
            width: parent.width
            expand: true
            segmentHeight: 30
            label: "Rows shown"
            options: [{ value: false, label: "All" }, { value: true, label: settingsState.modifiedLabel }]
            value: settingsState.modifiedOnly
            onChanged: (on) => settingsState.chooseModifiedOnly(on)
        }

        Flickable {
            id: navList
            objectName: "settingsNavList"
            readonly property real maxY: Math.max(0, contentHeight - height)
            y: modifiedSwitch.y + modifiedSwitch.height + 12
            width: parent.width
            height: parent.height - y
            clip: true
            contentWidth: width
            contentHeight: settingsState.searching ? hitsColumn.height : pagesColumn.height
            boundsBehavior: Flickable.StopAtBounds
            onContentYChanged: settingsState.navScrolled(contentY)
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            // The search results.
            Column {
                id: hitsColumn
                visible: settingsState.searching
                width: navList.width
                spacing: 2
                FxText {
                    objectName: "settingsNoHits"
                    visible: settingsState.hits.length === 0
                    width: parent.width
                    leftPadding: 10
                    topPadding: 8
                    style: Kit.descStyle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: settingsState.noHitsText
                }
                Repeater {
                    model: settingsState.hits
                    KitPressable {
                        required property var modelData
                        objectName: "settingsHit:" + modelData.rowId
                        width: hitsColumn.width
                        implicitHeight: hitText.height + 14
                        label: modelData.label
                        onTap: () => settingsState.goToHit(modelData.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: parent.parent.hovered ? "#1C1C24" : "transparent"
                        }
                        Column {
                            id: hitText
                            x: 10
                            y: 7
                            width: parent.width - 20
                            spacing: 2
                            FxText {
                                width: parent.width
                                style: Kit.style({ size: 13, weight: 500 })
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: modelData.label
                            }
                            FxText {
                                width: parent.width
                                style: Kit.style({ size: 11.5, color: Kit.dim })
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: modelData.where
                            }
                        }
                    }
                }
            }

            // The page list, with the shown page's sections under it.
            Column {
                id: pagesColumn
                visible: !settingsState.searching
                width: navList.width
                spacing: 2
                Repeater {
                    model: settingsState.navEntries
                    Column {
                        id: entry
                        required property var modelData
                        width: pagesColumn.width
                        KitPressable {
                            objectName: "settingsPage:" + entry.modelData.page
                            width: parent.width
                            implicitHeight: 34
                            label: entry.modelData.title
                            selected: entry.modelData.current
                            opacity: entry.modelData.dimmed ? 0.45 : 1
                            onTap: () => settingsState.openPage(entry.modelData.page)
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: entry.modelData.current ? "#1E1B33" : parent.parent.hovered ? "#17171D" : "transparent"
                            }
                            FxIcon {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                size: 16
                                icon: entry.modelData.icon
                                color: entry.modelData.current ? Kit.paleAccent : Kit.dim
                                strokeWidth: 1.75
                            }
                            FxText {
                                x: 36
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - x - 40
                                style: Kit.style({ size: 13, weight: entry.modelData.current ? 600 : 500 })
                                elide: Text.ElideRight
                                text: entry.modelData.title
                            }
                            KitBadge {
                                objectName: "settingsPageCount"
                                visible: entry.modelData.count > 0
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                tone: "accent"
                                text: String(entry.modelData.count)
                            }
                        }
                        Repeater {
                            model: entry.modelData.sections
                            KitPressable {
                                required property var modelData
                                objectName: "settingsSection:" + modelData.id
                                width: entry.width
                                implicitHeight: 28
                                label: modelData.title
                                onTap: () => settingsState.toSection(modelData.id)
                                FxText {
                                    x: 36
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - x - 8
                                    style: Kit.style({ size: 12.5, weight: parent.parent.modelData.current ? 600 : 450,
                                                       color: parent.parent.modelData.current ? Kit.text : Kit.dim })
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    text: parent.parent.modelData.title
                                }
                            }
                        }
                    }
                }
            }
        }
        SmoothWheel { flickable: navList }
    }

    // The content pane.
    Rectangle {
        id: pane
        objectName: "settingsContentPane"
        // Panels under the pane reach the dialog through SettingsNav.maybeOf.
        readonly property var settingsNav: settingsState
        x: navColumn.x + navColumn.width + 10
        y: titleBar.height
        width: dialog.width - x - 16
        height: dialog.height - y - 16
        radius: 12
        color: "#121217"
        border.width: 1
        border.color: "#1E1E26"
        clip: true
        readonly property real sideMargin: width >= 600 ? 40 : 20

        SettingViewLoader {
            anchors.fill: parent
            visible: !settingsState.subpageOpen
            settingView: settingsState.pageBackdrop
        }

        Flickable {
            id: content
            objectName: "settingsContent"
            readonly property real maxY: Math.max(0, contentHeight - height)
            anchors.fill: parent
            contentWidth: width
            contentHeight: contentColumn.height + 36 + 72
            boundsBehavior: Flickable.StopAtBounds
            onContentYChanged: {
                settingsState.contentScrolled(contentY)
                dialog.spy()
            }
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: contentColumn
                y: 36
                width: Math.min(640, content.width - 2 * pane.sideMargin)
                x: (content.width - width) / 2

                // An open sub-page.
                Column {
                    visible: settingsState.subpageOpen
                    width: parent.width
                    KitButton {
                        objectName: "settingsSubpageBack"
                        kind: "quiet"
                        buttonHeight: 32
                        icon: "chevronLeft"
                        text: settingsState.subpage.back || ""
                        onTap: () => settingsState.openSub(null)
                    }
                    Item { width: 1; height: 14 }
                    FxText {
                        objectName: "settingsSubpageTitle"
                        width: parent.width
                        style: Kit.style({ size: 24, weight: 650, height: 1.2, tracking: -0.02 })
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: settingsState.subpage.title || ""
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    FxText {
                        width: parent.width
                        topPadding: 6
                        style: Kit.style({ size: 13.5, color: Kit.desc, height: 1.5 })
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: settingsState.subpage.desc || ""
                    }
                    Item { width: 1; height: 28 }
                    SettingViewLoader {
                        width: parent.width
                        active: settingsState.subpageOpen
                        settingView: settingsState.subpageOpen ? { source: settingsState.subpage.source, properties: settingsState.subpage.properties || {} }
                                                       : ({ source: "", properties: {} })
                    }
                }

                // The page.
                Column {
                    visible: !settingsState.subpageOpen
                    width: parent.width
                    KitPageHeader {
                        objectName: "settingsPageHeader"
                        visible: settingsState.pageHeader
                        width: parent.width
                        title: settingsState.pageTitle
                        desc: settingsState.pageDesc
                        changed: settingsState.pageChangedCount
                        confirming: settingsState.armed
                        onResetAll: () => settingsState.resetPage()
                    }
                    Column {
                        objectName: "settingsNothingChanged"
                        visible: settingsState.nothingDrawn && settingsState.modifiedOnly
                        width: parent.width
                        topPadding: settingsState.pageHeader ? 36 : 0
                        spacing: 8
                        FxText {
                            width: parent.width
                            style: Kit.descStyle
                            text: "Nothing changed on this page."
                        }
                        KitLink {
                            objectName: "settingsShowAll"
                            text: "Show all"
                            onTap: () => settingsState.chooseModifiedOnly(false)
                        }
                    }
                    Repeater {
                        id: groupRepeater
                        model: settingsState.groups
                        Column {
                            id: block
                            required property var modelData
                            readonly property var group: modelData
                            objectName: "settingsGroup:" + group.groupId
                            width: contentColumn.width
                            topPadding: group.topSpace
                            Component.onCompleted: groupKeys.register(group.groupId, block)
                            Component.onDestruction: groupKeys.unregister(group.groupId, block)

                            KitSectionHead {
                                visible: block.group.title !== ""
                                width: parent.width
                                title: block.group.title
                                desc: block.group.desc
                                trailing: block.group.trailing.source && block.group.trailing.source.toString() !== ""
                                          ? trailingView : null
                                Component {
                                    id: trailingView
                                    SettingViewLoader { settingView: block.group.trailing }
                                }
                            }
                            KitGroup {
                                visible: block.group.card
                                width: parent.width
                                SettingViewLoader {
                                    width: parent ? parent.width : 0
                                    visible: viewSource !== ""
                                    height: visible ? implicitHeight + 24 : 0
                                    settingView: block.group.card ? block.group.preview : ({ source: "", properties: {} })
                                }
                                Repeater {
                                    model: block.group.card ? block.group.rows : []
                                    SettingRowView {
                                        required property var modelData
                                        width: parent ? parent.width : 0
                                        row: modelData
                                        flash: settingsState.flashId !== "" && settingsState.flashId === modelData.rowId
                                        flashId: settingsState.flashId
                                        keys: rowKeys
                                        nested: !settingsState.modifiedOnly
                                    }
                                }
                            }
                            Repeater {
                                model: block.group.card ? [] : block.group.rows
                                SettingRowView {
                                    required property var modelData
                                    width: block.width
                                    row: modelData
                                    flash: settingsState.flashId !== "" && settingsState.flashId === modelData.rowId
                                    flashId: settingsState.flashId
                                    keys: rowKeys
                                    nested: !settingsState.modifiedOnly
                                }
                            }
                        }
                    }
                }
            }
        }
        SmoothWheel { flickable: content }
    }
}
