import QtQuick
import Kestrand

// One hit of the palette: for a row of the page its number, the picture (round for artists), the
// title with the matched letters underlined, the line below it (album credits as links, the
// add's message in add mode), a track's length, the library's dot and name, and at the right the
// row's menu, or in add mode its add button or a spinner while the add runs. A click runs the
// primary action, a double click on a track opens its album, a right click or a long press
// opens the menu at the pointer, and the pointer entering the row selects it.
Item {
    id: row
    objectName: "resultRow"

    property var hit: ({})
    property bool slim: false
    property bool selected: false
    property var paletteModel: null
    // The styles of the rows' texts, shared by the rows of one list.
    property QtObject looks: null

    readonly property int index: hit.index
    readonly property bool addMode: paletteModel ? paletteModel.addMode : false
    // {adding, message} in add mode.
    readonly property var status: addMode && paletteModel ? (paletteModel.addRevision, paletteModel.addStatus(hit.key)) : ({})
    readonly property bool adding: status.adding === true
    readonly property string message: status.message !== undefined ? status.message : ""
    readonly property bool numbered: hit.number !== undefined && hit.number !== ""
    readonly property bool credited: hit.album !== undefined && !addMode

    height: slim ? 40 : 46

    function openMenu(x, y) {
        if (!paletteModel || addMode) return
        const entries = paletteModel.menu(index)
        if (!entries) return
        const point = row.mapToItem(null, x, y)
        FxMenuHost.show(row, Qt.point(point.x, point.y), entries, { minWidth: 236 })
    }

    Rectangle {
        objectName: "rowHighlight"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 8
        color: row.selected ? Fx.raisedHigh : "transparent"
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        pressAndHoldInterval: 500
        onEntered: if (row.paletteModel) row.paletteModel.select(row.index)
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) row.openMenu(mouse.x, mouse.y)
            else if (row.paletteModel) row.paletteModel.primary(row.index)
        }
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton && row.paletteModel) row.paletteModel.doubleClicked(row.index) }
        onPressAndHold: (mouse) => row.openMenu(mouse.x, mouse.y)
    }

    // The number (rows of the page only) and the picture.
    Item {
        id: lead
        x: row.slim ? 14 : 20
        height: parent.height
        width: art.x + art.width
        readonly property int boxSize: row.slim ? 28 : 34

        // Made only for a numbered row: most rows have none.
        Loader {
            active: row.numbered
            visible: active
            width: lead.boxSize
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Mono {
                objectName: "rowNumber"
                horizontalAlignment: Text.AlignRight
                style: row.looks.mono
                text: row.hit.number || ""
            }
        }
        Item {
            id: art
            x: row.numbered ? lead.boxSize + (row.slim ? 10 : 12) : 0
            width: lead.boxSize
            height: width
            anchors.verticalCenter: parent.verticalCenter
            // Made only for a radio's row: most rows never show one.
            Loader {
                anchors.fill: parent
                active: row.hit.radio !== undefined
                sourceComponent: RadioArt {
                    objectName: "rowRadioArt"
                    radio: row.hit.radio || ({})
                    pages: row.paletteModel ? row.paletteModel.pages : null
                    radius: 6
                    decodeSize: 68
                }
            }
            FxArt {
                objectName: "rowArt"
                visible: row.hit.radio === undefined
                anchors.fill: parent
                address: row.hit.image || ""
                round: row.hit.round === true
                radius: 6
                glyph: row.hit.glyph || "disc"
                decodeWidth: 68
            }
        }
    }

    // The right end: the length, the library, the menu or the add button.
    Row {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: row.slim ? 10 : 14
        height: parent.height
        spacing: 10

        Mono {
            objectName: "rowDuration"
            visible: row.hit.duration !== undefined
            anchors.verticalCenter: parent.verticalCenter
            style: row.looks.mono
            text: row.hit.duration || ""
        }
        Row {
            visible: row.hit.libraryName !== undefined
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            LibraryDot {
                anchors.verticalCenter: parent.verticalCenter
                on: true
                size: 7
                dotColor: row.hit.libraryColor || Fx.sub
            }
            FxText {
                objectName: "rowLibrary"
                visible: !row.slim
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 110)
                elide: Text.ElideRight
                style: row.looks.library
                text: row.hit.libraryName || ""
            }
        }
        // The menu button is made once the pointer comes over the row: most rows are never
        // pointed at, and the first letter of a search makes them all. Until then its glyph is
        // drawn as the button draws it at rest.
        Item {
            objectName: "rowMore"
            visible: !row.addMode
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            property bool wanted: false
            FxIcon {
                objectName: "rowMoreGlyph"
                visible: moreButton.status !== Loader.Ready
                anchors.centerIn: parent
                width: 16
                height: 16
                size: 16
                icon: "more"
                color: row.looks.more.iconColour
                opacity: row.looks.more.opacity
            }
            Loader {
                id: moreButton
                anchors.fill: parent
                active: parent.wanted || pointer.containsMouse
                onActiveChanged: if (active) parent.wanted = true
                sourceComponent: FxMenuButton {
                    boxSize: 28
                    entries: () => row.paletteModel ? row.paletteModel.menu(row.index) : []
                }
            }
        }
        // Made only while the add runs.
        Loader {
            objectName: "rowAdding"
            active: row.addMode && row.adding
            visible: active
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Item {
                FxSpinner { anchors.centerIn: parent; size: 14 }
            }
        }
        // Made only in add mode: most rows never show one.
        Loader {
            active: row.addMode
            visible: active && !row.adding
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: FxIconButton {
                objectName: "rowAdd"
                boxSize: 28
                iconSize: 16
                icon: row.message !== "" ? "check" : "plus"
                color: row.message !== "" ? Fx.accent : "transparent"
                tooltip: row.paletteModel ? "Add to " + row.paletteModel.playlistName : ""
                action: () => { if (row.paletteModel) row.paletteModel.primary(row.index) }
            }
        }
    }

    Column {
        anchors.left: lead.right
        anchors.leftMargin: row.slim ? 10 : 12
        anchors.right: tail.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.hit.styledTitle || ""
            // Built from escaped pieces: a title that looks like markup shows as written.
            textFormat: Text.StyledText
            font: row.looks.title.font
            color: Fx.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.name: row.hit.title || ""
        }
        AlbumArtistCredits {
            objectName: "rowCredits"
            visible: row.credited
            width: parent.width
            album: row.hit.album || ({})
            suffix: row.hit.creditsTail || ""
            style: row.looks.line
            open: (ref) => { if (row.paletteModel) row.paletteModel.openArtistRef(row.index, ref) }
        }
        FxText {
            objectName: "rowSubtitle"
            visible: !row.credited
            width: parent.width
            style: row.message !== "" ? row.looks.message : row.looks.line
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.message !== "" ? row.message : (row.hit.subtitle || "")
        }
    }
}
