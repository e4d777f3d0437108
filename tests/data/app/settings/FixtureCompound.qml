import QtQuick
import Kestrand

FxText {
    objectName: "fixtureCompound"
    width: parent ? parent.width : 300
    style: Kit.descStyle
    text: "The parts of this row are set here."
}
