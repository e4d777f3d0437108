import QtQuick
import Kestrand

KitButton {
    objectName: "fixtureControl"
    text: "Play"
    onTap: () => {}
}
