import QtQuick
import Kestrand

// The owner's people panel of a KS Server: who has an account and which codes wait, with the
// actions the server's features allow. Every change goes to the server and the lists reload.
Item {
    id: panel

    property var server: null

    objectName: "ksServerPeople"
    implicitWidth: 600
    implicitHeight: column.height

    KsServerPeopleModel {
        id: people
        server: panel.server
        onResetCodeMade: (serverName, userName, code, until) => {
            const launcher = resetCode.createObject(panel, { serverName: serverName, userName: userName, code: code, until: until })
            const route = launcher.open(panel)
            if (route) route.finished.connect(() => launcher.destroy())
            else launcher.destroy()
        }
    }
    readonly property alias model: people
    Component.onDestruction: people.closed()

    Component { id: resetCode; KsResetCodeShown {} }
    Component { id: makeCode; KsMakeCode {} }
    Component { id: accessDialog; KsAccessDialog {} }
    ConfirmDialog {
        id: confirm
        confirmLabel: "Take access away"
        confirmId: "ksTakeAwayConfirm"
    }

    function openMake() {
        const launcher = makeCode.createObject(panel, { server: panel.server })
        const route = launcher.open(panel)
        if (!route) { launcher.destroy(); return }
        route.finished.connect(() => { launcher.destroy(); if (people) people.load() })
    }
    function openAccess(row) {
        const launcher = accessDialog.createObject(panel, {
            server: panel.server, title: row.accessTitle, access: row.access,
            saveTo: row.kind, saveId: row.id })
        const route = launcher.open(panel)
        if (!route) { launcher.destroy(); return }
        route.closedWith.connect((access) => {
            if (access === undefined || access === null || !people) return
            if (row.kind === "user") people.reloadUsers()
            else people.reloadInvites()
        })
        route.finished.connect(() => launcher.destroy())
    }
    function confirmTakeAway(row) {
        confirm.title = people.takeAwayTitle(row.title)
        confirm.text = people.takeAwayText(row.title)
        const route = confirm.open(panel)
        if (route) route.closedWith.connect((yes) => { if (yes === true && people) people.takeAway(row.id) })
    }
    function openSort(face) {
        FxMenuHost.showBelow(face, [
            { label: "Date added", radio: !people.sortByName, onTap: () => people.sortByName = false },
            { label: "Name", radio: people.sortByName, onTap: () => people.sortByName = true }
        ], { minWidth: 160 })
    }

    Column {
        id: column
        width: parent.width
        spacing: 14

        FxText {
            objectName: "ksPeopleError"
            visible: people.error !== ""
            width: parent.width
            wrapMode: Text.Wrap
            style: Kit.style({ size: 13, color: "#FF9E9E" })
            text: people.error
        }
        KitButton {
            objectName: "ksPeopleRetry"
            visible: !people.loaded && people.error !== ""
            kind: "secondary"
            icon: "refresh"
            text: "Retry"
            onTap: () => people.load()
        }
        Item {
            visible: !people.loaded && people.error === ""
            width: parent.width
            height: 48
            FxSpinner { objectName: "ksPeopleSpinner"; anchors.centerIn: parent; size: 18 }
        }

        KitSectionHead {
            objectName: "ksPeopleHead"
            visible: people.loaded
            width: parent.width
            title: "People"
            desc: people.subtitle
            trailing: Component {
                Row {
                    spacing: 8
                    KitSelect {
                        objectName: "ksPeopleSort"
                        fieldWidth: 140
                        fieldLabel: "Sort by"
                        value: people.sortLabel
                        onOpen: (face) => panel.openSort(face)
                    }
                    KitButton {
                        objectName: "ksPeopleMake"
                        kind: "primary"
                        icon: "plus"
                        text: "Make a code"
                        buttonHeight: 34
                        onTap: people.busy ? null : () => panel.openMake()
                    }
                }
            }
        }

        KitGroup {
            objectName: "ksPeopleRows"
            visible: people.loaded && panel.rowList.length > 0
            width: parent.width
            Repeater {
                model: shown
                KsPersonRow {
                    required property int at
                    readonly property var entry: panel.rowList[at] || ({})
                    width: parent ? parent.width : 0
                    row: entry
                    busy: people.busy
                    onAccess: () => panel.openAccess(entry)
                    onReset: () => people.resetPassword(entry.id)
                    onTakeAway: () => panel.confirmTakeAway(entry)
                    onCopy: () => people.copy(entry.code)
                    onRemove: () => people.deleteInvite(entry.id)
                }
            }
        }
    }

    // The rows are made a screenful at first and the rest a batch a frame later, so that the
    // first frame of a server with hundreds of people comes at once.
    readonly property var rowList: people.rows
    readonly property int firstRows: 30
    readonly property int rowsPerFrame: 25
    ListModel { id: shown }
    function addRows(count) {
        const end = Math.min(rowList.length, shown.count + count)
        for (let i = shown.count; i < end; ++i) shown.append({ at: i })
        if (shown.count < rowList.length) more.start()
    }
    onRowListChanged: {
        more.stop()
        shown.clear()
        addRows(firstRows)
    }
    Timer {
        id: more
        interval: 16
        onTriggered: panel.addRows(panel.rowsPerFrame)
    }
}
