import QtQuick
import Kestrand

// Exclusive mode's on/off button on the signal path.
EqPowerButton {
    exclusive: true
}
