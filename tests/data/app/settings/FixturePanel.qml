import QtQuick
import Kestrand

// A panel that draws its own card and opens a sub-page in the dialog, or says it cannot.
Column {
    id: panel
    objectName: "fixturePanel"
    property string title: ""
    width: parent ? parent.width : 400
    spacing: 10
    KitGroup {
        width: parent.width
        KitRow {
            width: parent.width
            label: panel.title
            desc: "Two servers, both reachable."
        }
    }
    KitButton {
        objectName: "fixtureOpenSub"
        text: "People"
        onTap: () => {
            const nav = SettingsNav.maybeOf(panel)
            if (nav) nav.openSub({ title: "People", desc: "Who may play from this server.", back: "Sources",
                                   source: Qt.resolvedUrl("FixtureSubpage.qml"), properties: {} })
        }
    }
}
