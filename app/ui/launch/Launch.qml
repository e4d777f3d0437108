import QtQuick
import Kestrand

// The home of the app frame: the root view, the update toast at the bottom right, and over them
// the splash and the intro while the launch model shows them.
Item {
    id: launch
    objectName: "launch"
    required property var model
    required property var screens

    Root {
        anchors.fill: parent
        model: launch.model
        screens: launch.screens
    }

    Loader {
        objectName: "updateToast"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: launch.model ? launch.model.toastRight : 0
        anchors.bottomMargin: launch.model ? launch.model.toastBottom : 0
        sourceComponent: launch.screens.of("UpdateToast")
    }

    Loader {
        objectName: "splash"
        anchors.fill: parent
        // Until the start hands over the launch model there is none: neither shows (a binding that
        // fails would leave a Loader active).
        active: !!launch.model && launch.model.splash
        sourceComponent: launch.screens.of("Splash")
        onLoaded: item.launch = Qt.binding(() => launch.model)
    }

    Loader {
        objectName: "intro"
        anchors.fill: parent
        active: !!launch.model && launch.model.intro
        sourceComponent: launch.screens.of("IntroReveal")
        onLoaded: item.launch = Qt.binding(() => launch.model)
    }
}
