import QtQuick
import Kestrand

// A field of the inspector with one value out of a fixed list: the value (or "Not set", muted)
// and a small chevron; a click, Enter or Space opens the menu of "None" and the choices under it.
// Tab in edit mode passes it by; ordinary keyboard focus reaches it.
FxFocusable {
    id: option

    property MetadataEditorModel model: null
    property var entry: ({})
    readonly property string key: entry.key || ""
    readonly property string value: model ? model.textOf(key, model.revision).trim() : ""

    implicitHeight: 30
    accessibleName: (entry.label || "") + ", " + (value !== "" ? value : entry.hint || "Not set")
    action: model && !model.saving
            ? () => FxMenuHost.showBelow(option, option.model.optionMenu(option.key),
                                         { minWidth: option.width > 0 ? Math.max(160, Math.min(320, option.width)) : 160 })
            : null

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: option.hovered ? Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.05) : "transparent"
        border.width: option.focused ? 1.5 : 0
        border.color: Fx.accent
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        x: 8
        width: parent.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        FxText {
            id: shown
            objectName: "editOption_" + option.key
            width: Math.min(implicitWidth, parent.width - 18)
            anchors.verticalCenter: parent.verticalCenter
            style: option.value !== "" ? Fx.derive(Fx.row, 13.5, Fx.text) : Fx.derive(Fx.row, 13.5, Fx.dim)
            text: option.value !== "" ? option.value : option.entry.hint || "Not set"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12; height: 12; size: 12
            icon: "chevronDown"
            color: Fx.dim
        }
    }
}
