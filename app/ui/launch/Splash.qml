import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Kestrand

// Covers the main window while the app starts: the brand lockup on the dark background with a
// soft violet glow, then the status line and the rail of the three start-up steps, and the
// maker's mark. The launch gives `launch`; the splash model decides the walk and the leaving.
Item {
    id: splash
    objectName: "splash"
    property var launch: null
    readonly property alias model: walk
    readonly property color violet: "#8b5cff"
    readonly property color green: "#3ddc84"

    SplashModel {
        id: walk
        objectName: "splashModel"
        launch: splash.launch
        appState: typeof stores !== "undefined" && stores ? stores.reach("AppState") : null
        onWarmUpAsked: {
            // The software renderer draws no shaders: there is nothing to warm up.
            if (splash.GraphicsInfo.api === GraphicsInfo.Software) {
                walk.warmedUp("", "")
                return
            }
            warm.art(artError => {
                if (artError !== "") walk.warmedUp(artError, "")
                else warm.galaxy(galaxyError => walk.warmedUp("", galaxyError))
            })
        }
    }
    Component.onDestruction: walk.dispose()

    opacity: walk.leaving ? 0 : 1
    Behavior on opacity { NumberAnimation { duration: 260 } }

    // The splash takes the pointer: nothing beneath reacts while it covers the window.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        enabled: !walk.leaving
    }

    Rectangle {
        anchors.fill: parent
        color: Fx.base
    }

    Shape {
        id: glow
        readonly property real diameter: 1.1 * Math.max(splash.width, splash.height)
        width: diameter
        height: diameter
        anchors.centerIn: parent
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: glow.diameter / 2
                centerY: glow.diameter / 2
                centerRadius: glow.diameter / 2
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: Qt.rgba(0.545, 0.361, 1, 0.12) }
                GradientStop { position: 1; color: Qt.rgba(0.545, 0.361, 1, 0) }
            }
            PathAngleArc {
                centerX: glow.diameter / 2
                centerY: glow.diameter / 2
                radiusX: glow.diameter / 2
                radiusY: glow.diameter / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    BackdropWarmUp { id: warm }

    Column {
        id: centre
        anchors.centerIn: parent
        spacing: 0

        Item {
            id: lockupArea
            objectName: "splashLockupArea"
            readonly property real fit: Math.min(1, Math.max(0, splash.width - 48) / 560, splash.height / 260)
            width: 560 * fit
            height: 260 * fit
            anchors.horizontalCenter: parent.horizontalCenter

            Item {
                width: 560
                height: 260
                scale: lockupArea.fit
                transformOrigin: Item.TopLeft

                Loader {
                    objectName: "splashLockup"
                    anchors.centerIn: parent
                    sourceComponent: !walk.introDone ? placeholder : walk.reduceMotion ? still : animated
                }
            }
        }

        Item { width: 1; height: 34 }

        Column {
            id: statusArea
            objectName: "splashStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            opacity: walk.drawn ? 1 : 0
            Behavior on opacity { enabled: !walk.reduceMotion; NumberAnimation { duration: 260 } }

            FxText {
                objectName: "splashStatusText"
                anchors.horizontalCenter: parent.horizontalCenter
                style: Fx.derive(Fx.body, 12.5, Fx.sub)
                text: walk.status
            }

            Row {
                objectName: "splashRail"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: walk.labels
                    delegate: Column {
                        id: segment
                        required property int index
                        required property string modelData
                        objectName: "railStep" + index
                        readonly property bool reached: index <= walk.stepsDone
                        readonly property bool done: index < walk.stepsDone
                        readonly property bool current: walk.drawn && index === walk.stepsDone
                        readonly property bool slow: index === walk.stepsDone && walk.slow
                        width: 76
                        spacing: 7

                        Rectangle {
                            width: 76
                            height: 2
                            radius: 1
                            color: Qt.rgba(1, 1, 1, 0.1)
                            Rectangle {
                                id: fill
                                objectName: "railFill"
                                readonly property real fraction: segment.done ? 1 : segment.current ? 0.92 : 0
                                height: 2
                                radius: 1
                                width: parent.width * fraction
                                color: segment.done ? splash.green : splash.violet
                                Behavior on width {
                                    NumberAnimation {
                                        duration: segment.current ? 600 : 180
                                        easing.type: segment.current ? Easing.Linear : Easing.OutCubic
                                    }
                                }
                                Behavior on color { ColorAnimation { duration: 400 } }
                                SequentialAnimation on opacity {
                                    running: segment.slow
                                    loops: Animation.Infinite
                                    NumberAnimation { from: 1; to: 0.5; duration: 2000 }
                                    NumberAnimation { from: 0.5; to: 1; duration: 2000 }
                                    onRunningChanged: if (!running) fill.opacity = 1
                                }
                            }
                            // The glow of a finished step.
                            Rectangle {
                                visible: segment.done
                                anchors.centerIn: fill
                                width: fill.width + 6
                                height: 6
                                radius: 3
                                color: Qt.rgba(0.24, 0.86, 0.52, 0.18)
                            }
                        }

                        FxText {
                            objectName: "railLabel"
                            anchors.horizontalCenter: parent.horizontalCenter
                            style: Fx.derive(Fx.body, 10)
                            lineHeight: 12
                            color: segment.reached ? Fx.text : Fx.dim
                            Behavior on color { ColorAnimation { duration: 260 } }
                            text: segment.modelData
                        }
                    }
                }
            }
        }
    }

    Component {
        id: placeholder
        Item { width: 1; height: 84 }
    }
    Component {
        id: still
        SvgPicture {
            id: stillImage
            objectName: "splashStillLockup"
            source: "qrc:/assets/brand/lockup-dark.svg"
            height: 84
            width: implicitWidth
            property bool told: false
            function drawnOnce() {
                if (told) return
                told = true
                walk.lockupDrawn()
            }
            // After its first frame: the frame that shows it has been drawn.
            Connections {
                target: splash.Window.window
                function onFrameSwapped() { stillImage.drawnOnce() }
            }
        }
    }
    Component {
        id: animated
        KestrandLock {
            id: animatedLockup
            objectName: "splashAnimatedLockup"
            layout: 0
            mode: 0
            drawHeight: 84
            // Drawn with its first frame, as the still lockup: the start's work and the rail run
            // while the lockup draws itself in, rather than 2.47 s after it began.
            property bool told: false
            Connections {
                target: splash.Window.window
                enabled: !animatedLockup.told
                function onFrameSwapped() {
                    animatedLockup.told = true
                    walk.lockupDrawn()
                }
            }
        }
    }

    SvgPicture {
        id: maker
        objectName: "makerMark"
        property bool armed: false
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        source: "qrc:/assets/brand/tarnwick-compact-red.svg"
        height: 18
        width: implicitWidth
        visible: armed
        opacity: 0
        Accessible.role: Accessible.Graphic
        Accessible.name: "Tarnwick"

        function arm() {
            if (armed || !walk.introDone) return
            armed = true
            if (walk.reduceMotion) opacity = 1
            else showLater.start()
        }
        Timer {
            id: showLater
            interval: 700
            onTriggered: fadeIn.start()
        }
        NumberAnimation {
            id: fadeIn
            target: maker
            property: "opacity"
            to: 1
            duration: 900
            easing.type: Easing.OutCubic
        }
        Component.onCompleted: arm()
        Connections {
            target: walk
            function onChanged() { maker.arm() }
            function onLaunchChanged() { maker.arm() }
        }
    }

    Mono {
        objectName: "splashVersion"
        visible: walk.version !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        size: 11
        tint: Fx.dim
        text: "v" + walk.version
    }
}
