import QtQuick
import Kestrand

// The lyrics page of one track: a spinner while they are looked up; the words with their heading
// ("Synced lyrics" or "Lyrics"), where they came from and their credits; or, with none, the
// microphone, what happened and the ways to add some ("Paste lyrics", "Add .lrc file…", and once
// "Find online…"). The first lookup starts when the page is first shown.
Item {
    id: page

    property InfoLyricsModel model: null

    implicitHeight: model && model.state === "lyrics" ? words.height : 260

    onVisibleChanged: if (visible && model) model.show()
    onModelChanged: if (model) {
        model.anchor = page
        if (visible) model.show()
    }
    Component.onCompleted: if (model) {
        model.anchor = page
        if (visible) model.show()
    }

    FxSpinner {
        objectName: "lyricsPending"
        visible: page.model !== null && page.model.state === "pending"
        anchors.centerIn: parent
        size: 22
        stroke: 2
    }

    Column {
        id: words
        objectName: "lyricsWords"
        visible: page.model !== null && page.model.state === "lyrics"
        width: page.width
        spacing: 12

        Row {
            width: parent.width
            spacing: 10
            FxText {
                id: heading
                objectName: "lyricsHeading"
                style: Fx.derive(Fx.row, 11, Fx.dim)
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 0.6
                text: page.model ? page.model.heading : ""
            }
            FxText {
                objectName: "lyricsFrom"
                width: parent.width - heading.width - parent.spacing
                anchors.baseline: heading.baseline
                style: Fx.derive(Fx.row, 11.5, Fx.dim)
                text: page.model ? page.model.from : ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        FxText {
            objectName: "lyricsInstrumental"
            visible: page.model !== null && page.model.instrumental
            style: Fx.derive(Fx.body, 14, Fx.sub)
            text: "Instrumental"
        }
        TextEdit {
            objectName: "lyricsText"
            visible: page.model !== null && !page.model.instrumental
            width: parent.width
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: Fx.derive(Fx.body, 14, Fx.text).font
            color: Fx.text
            selectionColor: Fx.accentSoft
            selectedTextColor: Fx.text
            text: page.model ? page.model.text : ""
            // Line height 1.6: the font's own gap plus the rest spread over each line.
            Component.onCompleted: cursorPosition = 0
        }
        Column {
            width: parent.width
            spacing: 2
            Repeater {
                model: page.model ? page.model.credits : []
                delegate: FxText {
                    objectName: "lyricsCredit"
                    width: words.width
                    style: Fx.derive(Fx.row, 11.5, Fx.dim)
                    text: modelData
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Column {
        objectName: "lyricsEmpty"
        visible: page.model !== null && page.model.state === "empty"
        anchors.centerIn: parent
        width: Math.min(page.width, 420)
        spacing: 10

        FxIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28; height: 28; size: 28
            icon: "microphone"
            color: Fx.dim
        }
        FxText {
            objectName: "lyricsEmptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: Fx.derive(Fx.body, 15, Fx.text, 600)
            text: page.model ? page.model.emptyTitle : ""
        }
        FxText {
            objectName: "lyricsEmptyLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: Fx.derive(Fx.body, 13, Fx.sub)
            text: page.model ? page.model.emptyLine : ""
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 4 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            FxPill {
                objectName: "lyricsPaste"
                compact: true
                label: "Paste lyrics"
                action: page.model ? () => page.model.paste() : null
            }
            FxPill {
                objectName: "lyricsAddFile"
                compact: true
                label: "Add .lrc file…"
                action: page.model ? () => page.model.addFile() : null
            }
            FxPill {
                objectName: "lyricsFindOnline"
                visible: page.model !== null && page.model.offersFindOnline
                compact: true
                icon: "search"
                label: "Find online…"
                action: page.model ? () => page.model.findOnline() : null
            }
        }
    }
}
