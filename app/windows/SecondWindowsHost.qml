import QtQuick
import QtQml

// The root of the app: the main app as its child, and beside it one view per open second window,
// drawn into that window. Each view keeps its state while other windows come and go. The views
// see the app's stores but not the main app's theme, navigator or overlays.
Item {
    id: host
    // The second windows (SecondWindows); none until the start has made them.
    property var windows: null
    default property alias content: app.data

    Item {
        id: app
        anchors.fill: parent
    }

    Instantiator {
        model: host.windows ? host.windows.openModel : null
        delegate: SecondWindowView {
            required property var window
            secondWindow: window
        }
    }
}
