import QtQuick
import QtQuick.Dialogs
import Kestrand

// The row "Export or import shortcuts": the two buttons, and the last result as its description.
Item {
    id: root

    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "shortcutsFile"
    width: parent ? parent.width : 560
    implicitHeight: row.height

    ShortcutsFileModel {
        id: file
        stores: root.storeTree
    }

    KitRow {
        id: row
        width: parent.width
        label: "Export or import shortcuts"
        desc: file.desc
        control: buttonsComponent
        controlWidth: 200
    }

    Component {
        id: buttonsComponent
        Row {
            spacing: 8
            layoutDirection: Qt.RightToLeft
            KitButton {
                objectName: "shortcutsImport"
                text: "Import\u2026"
                kind: "secondary"
                onTap: () => { opener.parentWindow = root.Window.window; opener.open() }
            }
            KitButton {
                objectName: "shortcutsExport"
                text: "Export\u2026"
                kind: "secondary"
                onTap: () => {
                    saver.parentWindow = root.Window.window
                    saver.selectedFile = file.suggestedFile
                    saver.open()
                }
            }
        }
    }

    FileDialog {
        id: saver
        objectName: "shortcutsSaver"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Kestrand shortcuts (*.json)"]
        defaultSuffix: "json"
        onAccepted: file.exportTo(selectedFile)
    }
    FileDialog {
        id: opener
        fileMode: FileDialog.OpenFile
        nameFilters: ["Kestrand shortcuts (*.json)"]
        onAccepted: file.importFrom(selectedFile)
    }
}
