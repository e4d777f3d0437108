import QtQuick
import Kestrand

// The content of a sub-page.
KitGroup {
    objectName: "fixtureSubpage"
    width: parent ? parent.width : 400
    KitRow { width: parent.width; label: "Ada"; desc: "Owner" }
    KitRow { width: parent.width; label: "Grace"; desc: "May play" }
}
