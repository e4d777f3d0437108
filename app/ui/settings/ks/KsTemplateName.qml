import QtQuick
import Kestrand

// "Save as a template": asks for a name and closes with it trimmed, or with nothing.
QtObject {
    id: launcher

    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        KitDialog {
            id: box
            objectName: "ksTemplateName"
            dialogWidth: 440
            title: "Save as a template"
            subtitle: "Start the next code or person from it. Each gets a copy."
            property string typed: ""
            function save() { if (typed.trim() !== "") launcher.route.close(typed.trim()) }
            Column {
                width: parent.width
                spacing: 8
                KitFieldLabel { width: parent.width; label: "Name" }
                KitInput {
                    width: parent.width
                    fieldName: "ksTemplateNameField"
                    label: "Name"
                    hint: "Friends, Kids…"
                    autofocus: true
                    onChanged: (text) => box.typed = text
                    onSubmitted: () => box.save()
                }
            }
            actions: [
                KitButton { objectName: "ksTemplateNameCancel"; kind: "secondary"; text: "Cancel"; onTap: () => launcher.route.close(undefined) },
                KitButton { objectName: "ksTemplateNameSave"; kind: "primary"; text: "Save"; onTap: box.typed.trim() !== "" ? () => box.save() : null }
            ]
        }
    }
}
