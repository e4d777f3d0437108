import QtQuick
import Kestrand

// The words of the track that plays, in the shell's side slot (titled "Lyrics", with the pin;
// the slot's card draws the frame) or bare in the compact player. The lyrics service looks them
// up; the card shows its state: synced lyrics that follow the song, plain text, "Instrumental",
// or what the user can do when there are none. Under found lyrics the footer says where they
// came from.
FocusScope {
    id: card
    objectName: "lyricsCard"

    // The shell's lyrics service, or a function that gives it.
    property var lyrics: null
    property var toasts: null
    property bool pinned: false
    property bool canPin: true
    property var onPin: null   // function (pinned), or null: no pin button
    property var onClose: null // given where the card floats over the pages
    property bool takeFocus: false
    property bool bare: false
    // Opens the settings at a row; null where no settings dialog can open.
    property var openSettings: null
    property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property alias model: cardModel

    activeFocusOnTab: false
    Accessible.role: Accessible.Pane
    Accessible.name: "Lyrics card"

    onTakeFocusChanged: if (takeFocus) Qt.callLater(() => card.forceActiveFocus())
    Component.onCompleted: if (takeFocus) Qt.callLater(() => card.forceActiveFocus())
    onActiveFocusChanged: if (!activeFocus) cardModel.focusLeft()

    LyricsCardModel {
        id: cardModel
        lyrics: typeof card.lyrics === "function" ? card.lyrics() : card.lyrics
        stores: card.storeTree
        anchor: card
        toasts: card.toasts
        onScreen: card.visible
        focusOnOpen: card.takeFocus
    }

    Item {
        id: titleRow
        objectName: "lyricsTitleRow"
        visible: !card.bare
        width: parent.width
        height: card.bare ? 0 : 57

        FxText {
            objectName: "lyricsTitle"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.heading, 20)
            text: "Lyrics"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        PinButton {
            objectName: "lyricsPin"
            visible: typeof card.onPin === "function"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            noun: "lyrics"
            pinned: card.pinned
            canPin: card.canPin
            onPin: card.onPin
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Fx.divider
        }
    }

    Loader {
        id: body
        objectName: "lyricsBody"
        anchors.top: titleRow.bottom
        anchors.bottom: footer.top
        width: parent.width
        sourceComponent: {
            switch (cardModel.body) {
            case "synced": return synced
            case "plain": return plain
            case "idle": return null
            default: return message
            }
        }
    }

    Loader {
        id: footer
        objectName: "lyricsFooterSlot"
        anchors.bottom: parent.bottom
        width: parent.width
        height: active && item ? item.implicitHeight : 0
        active: cardModel.footer
        sourceComponent: LyricsCardFooter { model: cardModel }
    }

    Component {
        id: message
        LyricsCardMessage {
            title: cardModel.title
            text: cardModel.text
            actions: cardModel.actions
            illustration: cardModel.illustration
            settingsLink: cardModel.settingsLink
            run: (action) => cardModel.run(action)
            openSettings: card.openSettings
            Accessible.role: cardModel.body === "loading" ? Accessible.StaticText : Accessible.Pane
            Accessible.name: cardModel.body === "loading" ? "Loading lyrics" : cardModel.title
        }
    }

    Component {
        id: synced
        SyncedLyrics {
            model: cardModel.follower
            ground: Fx.panel
        }
    }

    Component {
        id: plain
        PlainLyrics {
            text: cardModel.plainText
            style: cardModel.plainStyle
            takeFocus: cardModel.focusOnOpen
        }
    }
}
