import QtQuick
import Kestrand

// The body of the access dialog: what they may change and copy, and which part of the library
// they see. It keeps nothing: every control reports to the dialog's model, which is inert while
// it saves.
Column {
    id: editor

    property var model: null

    readonly property var view: model ? model.view : ({})
    readonly property bool enabled_: model ? model.enabled : false
    objectName: "ksAccessEditor"
    spacing: 10

    Component { id: picker; KsRulePicker {} }
    function addRule() {
        const opened = picker.createObject(editor, { server: editor.model.server, rules: editor.model.ruleList() })
        const route = opened.open(editor)
        if (!route) { opened.destroy(); return }
        route.closedWith.connect((rule) => { if (rule && editor.model) editor.model.addRule(rule) })
        route.finished.connect(() => opened.destroy())
    }

    KitFieldLabel { width: parent.width; label: "Track info" }
    KitHelper { width: parent.width; text: "Tags, artwork, lyrics and credits. Never the audio files themselves." }
    KitDialogGroup {
        width: parent.width
        KitDialogRow {
            width: parent.width
            label: "Edit"
            control: Component {
                KitSeg {
                    objectName: "ksAccessWrite"
                    label: "Edit"
                    options: editor.model ? editor.model.writeOptions : []
                    value: editor.view.write
                    onChanged: editor.enabled_ ? (value) => editor.model.setWrite(value) : null
                }
            }
        }
        KitDialogRow {
            width: parent.width
            label: "Delete"
            control: Component {
                KitSwitch {
                    objectName: "ksAccessDelete"
                    label: "Delete"
                    value: editor.view.deletes === true
                    onChanged: editor.enabled_ ? (on) => editor.model.setDeletes(on) : null
                }
            }
        }
    }

    Item { width: 1; height: 6 }
    KitFieldLabel { width: parent.width; label: "Copies" }
    KitHelper { width: parent.width; text: "Neither is a lock: anyone who can play a track can copy it. These only close the easy ways." }
    KitDialogGroup {
        width: parent.width
        KitDialogRow {
            width: parent.width
            label: "Download for offline listening"
            desc: "Kept inside Kestrand"
            control: Component {
                KitSwitch {
                    objectName: "ksAccessOffline"
                    label: "Download for offline listening"
                    value: editor.view.downloadOffline === true
                    onChanged: editor.enabled_ ? (on) => editor.model.setDownloadOffline(on) : null
                }
            }
        }
        KitDialogRow {
            width: parent.width
            label: "Save the files"
            desc: "A copy that’s theirs to keep"
            control: Component {
                KitSwitch {
                    objectName: "ksAccessFiles"
                    label: "Save the files"
                    value: editor.view.downloadFile === true
                    onChanged: editor.enabled_ ? (on) => editor.model.setDownloadFile(on) : null
                }
            }
        }
    }

    Item { width: 1; height: 6 }
    KitFieldLabel { width: parent.width; label: "What they see" }
    KitHelper { width: parent.width; text: "Hide rules take things away. Add a Show rule and they see only what matches. Where both match, Hide wins." }
    KitDialogGroup {
        width: parent.width
        KitDialogRow {
            objectName: "ksAccessWhole"
            visible: editor.view.wholeLibrary === true
            width: parent.width
            label: "Your whole library"
            desc: "No rules yet"
        }
        Repeater {
            model: editor.view.rules || []
            KsRuleRow {
                required property var modelData
                required property int index
                width: editor.width - 2
                rule: modelData
                enabled_: editor.enabled_
                onToggle: () => editor.model.toggleRule(index)
                onRemove: () => editor.model.removeRule(index)
            }
        }
        KitDialogRow {
            objectName: "ksAccessUnshown"
            visible: (editor.view.unshown || "") !== ""
            width: parent.width
            label: editor.view.unshown || ""
            desc: "Kept as they are"
        }
        KitDialogAction {
            objectName: "ksAccessAddRule"
            width: parent.width
            text: "Add a rule"
            onTap: editor.enabled_ ? () => editor.addRule() : null
        }
    }
}
