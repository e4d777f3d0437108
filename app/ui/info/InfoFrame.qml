import QtQuick
import Kestrand

// The body of an info dialog, top to bottom: the header, the tab bar of the pages (only with two
// or more, named "<title> sections"), the current page in the height that is left, and the
// footer. `pageRoom` is that height, for a page that scrolls.
Column {
    id: frame

    property string title: ""
    property var pageNames: []
    property int selected: 0
    property var select: null // function (index), or null while the tabs cannot be used
    // The most the whole frame may take.
    property real maxHeight: 600
    property alias header: headerBox.data
    property alias page: pageBox.data
    property alias footer: footerBox.data
    readonly property bool tabsShown: pageNames.length >= 2
    readonly property real pageRoom: Math.max(120, maxHeight - headerBox.height - (tabsShown ? tabBar.height + spacing : 0)
                                                   - footerBox.height - 2 * spacing)

    spacing: 14
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Item {
        id: headerBox
        width: frame.width
        height: childrenRect.height
    }
    InfoTabBar {
        id: tabBar
        objectName: "editTabs"
        visible: frame.tabsShown
        width: frame.width
        names: frame.pageNames
        selected: frame.selected
        select: frame.select
        Accessible.name: frame.title + " sections"
    }
    Item {
        id: pageBox
        width: frame.width
        height: childrenRect.height
    }
    Item {
        id: footerBox
        width: frame.width
        height: childrenRect.height
    }
}
