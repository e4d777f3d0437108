import QtQuick
import Kestrand

// The app's content, filling the view of the host's main window: the theme's base colour, and
// the app frame once the start has made the launch, inside the second windows' host.
Item {
    id: root
    anchors.fill: parent

    // The theme's base is the window's clear colour rather than a rectangle over the whole window,
    // which would cost a full fill in every frame.
    Binding {
        target: root.Window.window
        property: "color"
        value: Fx.base
        when: root.Window.window !== null
    }

    // The app frame lies inside the host of the second windows, which draws them beside it.
    SecondWindowsHost {
        objectName: "secondWindowsHost"
        anchors.fill: parent
        windows: root.secondWindowsModel

        Loader {
            objectName: "appFrame"
            anchors.fill: parent
            active: launch !== null
            sourceComponent: KestrandApp {
                launch: root.launchModel
                windowState: root.windowStateModel
                liveResize: root.liveResizeModel
                screens: root.screenComponents
            }
        }
    }

    // The start's objects, as the entry hands them over.
    readonly property var launchModel: launch
    readonly property var windowStateModel: windowState
    readonly property var liveResizeModel: liveResize
    readonly property var screenComponents: screens
    readonly property var secondWindowsModel: secondWindows
}
