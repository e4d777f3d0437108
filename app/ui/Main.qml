import QtQuick
import QtQuick.Window

Window {
    id: mainWindow
    width: 1280
    height: 800
    minimumWidth: 640
    minimumHeight: 420
    visible: true
    title: "Kestrand"
    color: "#141416"
}
