import QtQuick
import Kestrand

// A name that can be renamed in place: a double click (or, for screen readers, a press) opens a
// field holding the whole name selected; Enter or leaving the field saves, Escape cancels. An
// emptied field shows the own name as its hint. Without `onRename` it is plain text.
Item {
    id: nameView

    property string name: ""
    property string ownName: ""
    property var style: Kit.style({ size: 13.5, weight: 500 })
    property var onRename: null
    property bool wrap: false
    property string fieldName: "sourceNameField"

    readonly property bool renamable: typeof onRename === "function"
    readonly property bool editing: editor.active

    implicitWidth: editing && editor.item ? editor.item.implicitWidth : shown.implicitWidth
    implicitHeight: editing && editor.item ? editor.item.implicitHeight : shown.implicitHeight

    function start() {
        if (editing || !renamable) return
        editor.remembered = onRename
        editor.active = true
    }
    function end(save) {
        if (!editing) return
        const text = editor.item.text
        const rename = editor.remembered
        editor.active = false
        if (save && typeof rename === "function") rename(text)
    }

    FxText {
        id: shown
        objectName: "sourceName"
        visible: !nameView.editing
        width: nameView.width
        style: nameView.style
        text: nameView.name
        elide: nameView.wrap ? Text.ElideNone : Text.ElideRight
        wrapMode: nameView.wrap ? Text.Wrap : Text.NoWrap
        maximumLineCount: nameView.wrap ? 3 : 1
        Accessible.name: nameView.name
        Accessible.description: nameView.renamable ? "Double-click to rename" : ""
        Accessible.onPressAction: nameView.start()
        MouseArea {
            anchors.fill: parent
            enabled: nameView.renamable
            cursorShape: Qt.IBeamCursor
            acceptedButtons: Qt.LeftButton
            onDoubleClicked: nameView.start()
        }
    }

    Loader {
        id: editor
        property var remembered: null
        active: false
        width: nameView.width
        sourceComponent: TextInput {
            objectName: nameView.fieldName
            width: parent ? parent.width : implicitWidth
            font: nameView.style.font
            color: nameView.style.colour
            selectionColor: Kit.accent
            cursorDelegate: Rectangle { width: 1.5; color: Kit.accent }
            clip: true
            text: nameView.name
            Component.onCompleted: { selectAll(); forceActiveFocus() }
            Keys.onReturnPressed: nameView.end(true)
            Keys.onEnterPressed: nameView.end(true)
            Keys.onEscapePressed: nameView.end(false)
            onActiveFocusChanged: if (!activeFocus) Qt.callLater(() => nameView.end(true))
            FxText {
                visible: parent.text === ""
                style: Kit.style({ size: nameView.style.font.pixelSize, weight: 400, color: Kit.placeholder })
                text: nameView.ownName
            }
        }
    }
}
