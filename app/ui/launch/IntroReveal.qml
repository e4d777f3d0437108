import QtQuick
import Kestrand

// The reveal film over the whole window at the first start, with its sound. Once it fades it is
// transparent and lets the pointer through to the splash beneath; the launch then takes it away.
Item {
    id: intro
    objectName: "introReveal"
    property var launch: null
    readonly property alias model: film

    IntroRevealModel {
        id: film
        objectName: "introModel"
        launch: intro.launch
    }

    opacity: film.faded ? 0 : 1
    Behavior on opacity { NumberAnimation { duration: 600; easing.type: Easing.InOutQuad } }

    MouseArea {
        objectName: "introPointerShield"
        anchors.fill: parent
        enabled: !film.faded
        hoverEnabled: enabled
        acceptedButtons: Qt.AllButtons
    }

    IntroFrameView {
        objectName: "introFrame"
        anchors.fill: parent
        model: film
    }

    FrameAnimation {
        running: film.ticking
        onTriggered: film.tick()
    }

    Component.onCompleted: film.start()
    Component.onDestruction: film.dispose()
}
