import QtQuick
import QtQuick.Controls
import Kestrand

// One page of the shell's navigator, made from its description: the screen of its type with its
// properties when this build has that screen, else the page state that says it is not here yet.
// A screen that has a `navigator` property gets the shell's navigator (to open pages with
// `navigator.push({ type, title, properties })`), and one with a `shellModel` property the shell’s
// view-model.
Item {
    id: page
    required property var description
    property var screens: null
    property var navigator: null
    // The shell's view-model, for the page's toasts (`showFailure`, `showUndoToast`).
    property var shellModel: null
    // The live slot of the card the pages lie in: a screen with a `liveLayer` property gets it,
    // and its `settled` follows whether the page stands still (no transition moves it).
    property Item liveLayer: null
    readonly property bool settled: StackView.status === StackView.Active
    readonly property string type: description && description.type ? description.type : ""
    readonly property var component: screens && type !== "" ? screens.of(type) : null

    Loader {
        id: screen
        objectName: "pageScreen"
        anchors.fill: parent
        active: page.component !== null
        sourceComponent: page.component
        onLoaded: {
            const properties = page.description.properties || {}
            for (const name in properties) {
                if (item.hasOwnProperty(name)) item[name] = properties[name]
            }
            if (item.hasOwnProperty("navigator")) item.navigator = page.navigator
            if (item.hasOwnProperty("shellModel")) item.shellModel = page.shellModel
            if (item.hasOwnProperty("liveLayer")) item.liveLayer = Qt.binding(() => page.liveLayer)
            if (item.hasOwnProperty("settled")) item.settled = Qt.binding(() => page.settled)
        }
    }

    FxEmpty {
        objectName: "notHereYet"
        anchors.fill: parent
        visible: !screen.active
        title: "Not here yet"
        hint: (page.description && page.description.title ? page.description.title : "This page") + " will show here in a later version."
    }
}
