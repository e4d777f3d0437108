import QtQuick
import Kestrand

// The side panel's card: the queue card on its queue or history face, or the lyrics card, from
// the screens of the build. A card this build does not have yet shows its name, with the panel's
// own pin and close buttons so that the panel can still be put away.
ShellCard {
    id: card
    objectName: "sidePanelCard"
    // Pinned, it stands on the shell's base like the other cards; floating, it lies over a page.
    surround: pinned ? Fx.base : "transparent"

    required property var panel // SidePanelState
    property var screens: null
    property bool pinned: false
    property bool canPin: true
    property var onClose: null // a function, or null
    property var lyrics: null  // the shell's lyrics service, for the lyrics card
    property var openSettings: null // function (row id), or null where settings cannot open
    property var toasts: null  // the shell's toast host
    property var navigatorState: null
    property var navigator: null // the shell's navigator, for the cards' go-to entries
    property var library: null   // the window's library actions, for the cards' menus
    // For the unavailable look while the library waits on sources.
    property var appState: null
    property var filter: null

    readonly property bool lyricsSlot: panel.slotName === "lyrics"
    readonly property string cardType: lyricsSlot ? "LyricsCard" : "QueueCard"
    readonly property var component: screens ? screens.of(cardType) : null
    readonly property string title: lyricsSlot ? "Lyrics" : panel.slotName === "history" ? "History" : "Queue"

    WhileWaiting {
        anchors.fill: parent
        appState: card.appState
        filter: card.filter

        Loader {
            id: content
            objectName: "sidePanelContent"
            anchors.fill: parent
            active: card.component !== null
            sourceComponent: card.component
            onLoaded: {
                const given = {
                    pinned: () => card.pinned,
                    canPin: () => card.canPin,
                    onClose: () => card.onClose,
                    face: () => card.panel.slotName === "history" ? "history" : "queue",
                    view: () => card.panel.slotName === "history" ? "history" : "queue",
                    navigator: () => card.navigator,
                    library: () => card.library,
                    lyrics: () => card.lyrics,
                    openSettings: () => card.openSettings,
                    toasts: () => card.toasts
                }
                for (const name in given) {
                    if (item.hasOwnProperty(name)) item[name] = Qt.binding(given[name])
                }
                if (item.hasOwnProperty("onPin")) item.onPin = (on) => card.panel.setPinned(on)
                if (item.hasOwnProperty("onFace")) item.onFace = (face) => card.panel.chooseFace(face === "history")
                if (item.hasOwnProperty("onPickView")) item.onPickView = (view) => card.panel.chooseFace(view === "history")
                if (item.hasOwnProperty("navigatorState")) item.navigatorState = card.navigatorState
                if (item.hasOwnProperty("takeFocus")) item.takeFocus = card.panel.takeLyricsFocus()
            }
        }

        Item {
            anchors.fill: parent
            visible: !content.active

            FxText {
                id: heading
                objectName: "sidePanelTitle"
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: buttons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: buttons.verticalCenter
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.top: parent.top
                anchors.topMargin: 12
                spacing: 4
                FxIconButton {
                    objectName: "sidePanelPin"
                    visible: card.canPin
                    icon: card.pinned ? "pinFilled" : "pin"
                    active: card.pinned
                    tooltip: card.pinned ? "Unpin" : "Pin"
                    action: () => card.panel.setPinned(!card.pinned)
                }
                FxIconButton {
                    objectName: "sidePanelClose"
                    visible: typeof card.onClose === "function"
                    icon: "x"
                    tooltip: "Close"
                    action: () => card.onClose()
                }
            }
            FxEmpty {
                objectName: "sidePanelNotHereYet"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: buttons.bottom
                anchors.bottom: parent.bottom
                title: "Not here yet"
                hint: "The " + card.title.toLowerCase() + " will show here in a later version."
            }
        }
    }
}
