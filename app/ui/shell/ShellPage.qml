import QtQuick
import Kestrand

// One page of the shell's navigator, made from its description: the screen of its type with its
// properties when this build has that screen, else the page state that says it is not here yet.
Item {
    id: page
    required property var spec
    property var screens: null
    property var navigator: null
    readonly property string type: spec && spec.type ? spec.type : ""
    readonly property var component: screens && type !== "" ? screens.of(type) : null

    Loader {
        id: screen
        objectName: "pageScreen"
        anchors.fill: parent
        active: page.component !== null
        sourceComponent: page.component
        onLoaded: {
            const properties = page.spec.properties || {}
            for (const name in properties) {
                if (item.hasOwnProperty(name)) item[name] = properties[name]
            }
            if (item.hasOwnProperty("navigator")) item.navigator = page.navigator
        }
    }

    FxEmpty {
        objectName: "notHereYet"
        anchors.fill: parent
        visible: !screen.active
        title: "Not here yet"
        hint: (page.spec && page.spec.title ? page.spec.title : "This page") + " will show here in a later version."
    }
}
