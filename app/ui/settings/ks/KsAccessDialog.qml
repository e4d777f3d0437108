import QtQuick
import Kestrand

// What one account or code may do and see. `open(anchor)` shows it and returns its route, which
// closes with the access from the primary button (once saved, when there is somewhere to save)
// and with nothing from "Cancel" or outside.
QtObject {
    id: launcher

    property var server: null
    property string title: ""
    property var access: null
    property string saveTo: "" // "user", "invite", or empty to only hand the access back
    property string saveId: ""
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
            objectName: "ksAccessDialog"
            dialogWidth: 520
            title: launcher.title
            subtitle: "They can always browse and play anything they can see."

            KsAccessDialogModel {
                id: editing
                title: launcher.title
                saveTo: launcher.saveTo
                saveId: launcher.saveId
                Component.onCompleted: {
                    if (launcher.access !== null && launcher.access !== undefined) access = launcher.access
                    server = launcher.server
                }
                onFinished: (access) => launcher.route.close(access)
            }
            readonly property alias model: editing
            Component.onCompleted: launcher.model = editing
            Component.onDestruction: editing.closed()
            Component { id: namer; KsTemplateName {} }

            function openTemplates(face) {
                const entries = editing.templateMenu.map(entry => {
                    const made = Object.assign({}, entry)
                    if (entry.act === "listenOnly") made.onTap = () => editing.chooseListenOnly()
                    else if (entry.act === "template") made.onTap = () => editing.chooseTemplate(entry.id)
                    else if (entry.act === "saveAs") made.onTap = () => box.askName()
                    else if (entry.act === "update") made.onTap = () => editing.updateTemplate()
                    else if (entry.act === "delete") made.onTap = () => editing.deleteTemplate()
                    return made
                })
                FxMenuHost.showBelow(face, entries, { minWidth: 260 })
            }
            function askName() {
                const opened = namer.createObject(box)
                const route = opened.open(box)
                if (!route) { opened.destroy(); return }
                route.closedWith.connect((name) => { if (typeof name === "string" && editing) editing.saveAsTemplate(name) })
                route.finished.connect(() => opened.destroy())
            }

            KsAccessEditor {
                width: parent.width
                model: editing
            }

            note: editing.error !== "" ? errorNote : null
            Component {
                id: errorNote
                FxText {
                    objectName: "ksAccessError"
                    visible: editing.error !== ""
                    wrapMode: Text.Wrap
                    style: Kit.style({ size: 12.5, color: "#FF9E9E" })
                    text: editing.error
                }
            }
            leading: Component {
                Item {
                    implicitHeight: 32
                    KitPressable {
                        id: templatesControl
                        objectName: "ksTemplates"
                        visible: editing.hasTemplates
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(parent.width, templatesRow.implicitWidth + 8)
                        height: 30
                        label: "Templates"
                        onTap: editing.busy ? null : () => box.openTemplates(templatesControl)
                        Row {
                            id: templatesRow
                            x: 4
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            FxText {
                                objectName: "ksTemplatesLabel"
                                width: Math.min(implicitWidth, templatesControl.parent.width - 30)
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                style: Kit.style({ size: 13, weight: 500, color: templatesControl.hovered ? Kit.text : Kit.desc })
                                text: editing.templatesLabel
                            }
                            FxIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14; height: 14; size: 14
                                icon: "chevronDown"
                                color: templatesControl.hovered ? Kit.text : Kit.desc
                            }
                        }
                    }
                }
            }
            actions: [
                KitButton {
                    objectName: "ksAccessCancel"
                    kind: "secondary"
                    text: "Cancel"
                    onTap: () => launcher.route.close(undefined)
                },
                KitButton {
                    objectName: "ksAccessDone"
                    kind: "primary"
                    text: editing.primaryLabel
                    onTap: editing.busy ? null : () => editing.done()
                }
            ]
        }
    }
}
