import QtQuick
import Kestrand

// One page of the collapsed player's pane navigator, made from its description: the screen of
// its type with its properties, given the pane navigator, the player's library pages and the
// player itself; a type this build does not have says so.
Item {
    id: pane
    required property var description
    property var screens: null
    property var navigator: null
    property var pages: null
    property var player: null
    readonly property string type: description && description.type ? description.type : ""
    readonly property var component: screens && type !== "" ? screens.of(type) : null

    Loader {
        id: screen
        objectName: "paneScreen"
        anchors.fill: parent
        active: pane.component !== null
        sourceComponent: pane.component
        onLoaded: {
            const properties = pane.description.properties || {}
            for (const name in properties) {
                if (item.hasOwnProperty(name)) item[name] = properties[name]
            }
            if (item.hasOwnProperty("navigator")) item.navigator = pane.navigator
            if (item.hasOwnProperty("pages")) item.pages = pane.pages
            if (item.hasOwnProperty("player")) item.player = pane.player
        }
    }
    FxEmpty {
        objectName: "notHereYet"
        anchors.fill: parent
        visible: !screen.active
        title: "Not here yet"
        hint: (pane.description && pane.description.title ? pane.description.title : "This page") + " will show here in a later version."
    }
}
