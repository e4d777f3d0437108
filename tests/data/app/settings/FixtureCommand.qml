import QtQuick
import Kestrand

KitGroup {
    objectName: "fixtureCommand"
    width: parent ? parent.width : 400
    KitRow { width: parent.width; label: "A command"; desc: "Its keys are set here." }
}
