import QtQuick
import Kestrand

// The 14 px band of a scroll shade at a strength from 0 to 1.
Rectangle {
    property real strength: 0
    readonly property real topOpacity: FxKit.shadeTopOpacity(strength)
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, topOpacity) }
        GradientStop { position: 0.3; color: Qt.rgba(0, 0, 0, topOpacity * 0.45) }
        GradientStop { position: 0.65; color: Qt.rgba(0, 0, 0, topOpacity * 0.12) }
        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0) }
    }
}
