import QtQuick
import QtQuick.Controls
import Kestrand

// The list of known values that match what is typed into a tag field, hung under (or over) the
// field in the window's overlay while the input has focus. Moving over a line highlights it, a
// click picks it; presses in the list count as presses inside the field.
Item {
    id: suggestions
    property Item field: null
    // An FxTagFieldModel, or another list with its lines, highlighted, placement, pick and highlight.
    property QtObject model: null
    property bool inputFocused: false
    readonly property var lines: model ? model.lines : []
    readonly property bool showing: inputFocused && lines.length > 0 && field !== null && field.width > 0
    readonly property rect place: showing && parent && lines.length > 0
        ? model.placement(field.mapToItem(parent, 0, 0, field.width, field.height), Qt.size(parent.width, parent.height))
        : Qt.rect(0, 0, 0, 0)

    parent: field && field.Overlay.overlay ? field.Overlay.overlay : null
    visible: showing
    z: 9000
    x: place.x
    y: place.y
    width: place.width
    height: place.height

    Rectangle {
        objectName: "suggestionsBox"
        anchors.fill: parent
        color: Fx.raised
        radius: 12
        border.width: 1
        border.color: Fx.line

        ListView {
            id: list
            objectName: "suggestionLines"
            anchors.fill: parent
            anchors.margins: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: suggestions.lines
            currentIndex: suggestions.model ? suggestions.model.highlighted : 0
            highlightFollowsCurrentItem: false
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            delegate: Rectangle {
                id: lineItem
                required property var modelData
                required property int index
                objectName: "suggestionLine"
                property string text: modelData.text
                property bool isNew: modelData.isNew
                width: list.width
                height: 32
                radius: 7
                color: index === list.currentIndex ? Fx.raisedHigh : "transparent"
                Row {
                    x: 10
                    width: parent.width - 20
                    height: parent.height
                    spacing: 8
                    FxIcon {
                        visible: lineItem.isNew
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        size: 14
                        icon: "plus"
                        color: Fx.dim
                    }
                    FxText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (lineItem.isNew ? 22 : 0)
                        style: Fx.derive(Fx.body, 13, lineItem.isNew ? Fx.sub : Fx.text, 400)
                        text: lineItem.isNew ? "Add “" + lineItem.modelData.text + "”" : lineItem.modelData.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                HoverHandler {
                    onHoveredChanged: if (hovered && suggestions.model) suggestions.model.highlight(lineItem.index)
                }
                TapHandler {
                    onTapped: if (suggestions.model) suggestions.model.pick(lineItem.index)
                }
            }
        }
    }
}
