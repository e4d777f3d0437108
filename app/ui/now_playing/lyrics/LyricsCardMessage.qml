import QtQuick
import Kestrand

// A message of the lyrics card, left-aligned and centred in the height: the placeholder drawing
// of lyrics lines (the third, the current one, taller and brighter), a title, a text and the
// buttons in a wrapping row, with the quiet link to the online setting after them.
Item {
    id: message

    property string title: ""
    property string text: ""
    property var actions: [] // [{ id, label }]
    property bool illustration: false
    property bool settingsLink: false
    property var run: null          // function (action id)
    property var openSettings: null // function (row id), or null where settings cannot open

    readonly property var bars: [
        { height: 18, share: 0.72, opacity: 0.12 }, { height: 18, share: 0.58, opacity: 0.12 },
        { height: 26, share: 0.84, opacity: 0.34 }, { height: 18, share: 0.64, opacity: 0.12 },
        { height: 18, share: 0.46, opacity: 0.12 }, { height: 18, share: 0.70, opacity: 0.08 }
    ]

    Column {
        id: column
        x: 24
        width: message.width - 48
        anchors.verticalCenter: parent.verticalCenter

        Column {
            objectName: "lyricsIllustration"
            visible: message.illustration
            width: parent.width
            spacing: 16
            Accessible.ignored: true
            Repeater {
                model: message.bars
                Rectangle {
                    width: column.width * modelData.share
                    height: modelData.height
                    radius: modelData.height === 26 ? 7 : 6
                    color: Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, modelData.opacity)
                }
            }
        }
        Item {
            width: 1
            height: 26
            visible: message.illustration && message.title !== ""
        }
        FxText {
            objectName: "lyricsMessageTitle"
            visible: message.title !== ""
            width: parent.width
            style: Fx.derive(Fx.body, 15, Fx.text, 600)
            text: message.title
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 10
            visible: message.title !== "" && message.text !== ""
        }
        FxText {
            objectName: "lyricsMessageText"
            visible: message.text !== ""
            width: parent.width
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            lineHeight: 13.5 * 1.5
            text: message.text
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 18
            visible: buttons.visible && (message.title !== "" || message.text !== "")
        }
        Flow {
            id: buttons
            objectName: "lyricsMessageActions"
            visible: message.actions.length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: message.actions
                FxPill {
                    objectName: "lyricsAction." + modelData.id
                    height: 34
                    compact: true
                    label: modelData.label
                    action: () => { if (typeof message.run === "function") message.run(modelData.id) }
                }
            }
            QuietLink {
                objectName: "lyricsSearchSetting"
                visible: message.settingsLink && typeof message.openSettings === "function"
                height: 34
                text: "Always search online…"
                action: () => message.openSettings("lyrics.online")
            }
        }
    }
}
