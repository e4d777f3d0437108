import QtQuick
import Kestrand

KitButton {
    objectName: "fixtureTrailing"
    text: "Add server"
    icon: "plus"
    onTap: () => {}
}
