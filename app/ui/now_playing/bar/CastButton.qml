import QtQuick
import Kestrand

// The speaker button: where playback goes ("Speakers", "Playing on …", "Connecting to …"), a
// spinner in place of its glyph while a speaker is being connected, and a click that starts a
// search and opens the menu of found speakers and this computer above it. The open menu follows
// the controller, so speakers appear as the search finds them.
Item {
    id: castButton

    property QtObject castController: null
    property string tipSide: "top"
    readonly property alias model: speakers

    implicitWidth: 32
    implicitHeight: 32

    CastButtonModel {
        id: speakers
        controller: castButton.castController
    }

    FxIconButton {
        id: button
        objectName: "castButton"
        boxSize: 32
        iconSize: 18
        icon: speakers.connecting ? "" : "cast"
        active: speakers.playingOnSpeaker
        tooltip: speakers.tooltip
        tipSide: castButton.tipSide
        accessibleName: speakers.tooltip
        action: () => castButton.open()
    }
    FxSpinner {
        objectName: "castSpinner"
        visible: speakers.connecting
        anchors.centerIn: parent
        size: 16
    }

    function open() {
        speakers.search()
        FxMenuHost.showAbove(button, entries(), { listenable: speakers, rebuild: () => castButton.entries() })
    }

    // The menu's lines for the controller's present state.
    function entries() {
        const lines = speakers.menuLines()
        const out = []
        for (const line of lines) {
            if (line.kind === "divider") {
                out.push({ divider: true })
            } else if (line.kind === "searching") {
                out.push({ label: line.label, leading: searchingGlyph })
            } else if (line.kind === "noneFound") {
                out.push({ label: line.label })
            } else if (line.kind === "computer") {
                out.push({ label: line.label, icon: line.icon, checked: line.current,
                           onTap: () => speakers.backToComputer() })
            } else {
                const id = line.speakerId
                out.push({ label: line.label, icon: line.icon, checked: line.current, trailing: speakerTrailing,
                           connecting: line.connecting, brand: line.brand, maker: line.maker,
                           onTap: () => speakers.castTo(id) })
            }
        }
        return out
    }

    Component {
        id: searchingGlyph
        FxSpinner { objectName: "searchingSpinner"; size: 12 }
    }
    // A speaker's line ends with a spinner while it is being connected, then its brand's logo or
    // its maker's name.
    Component {
        id: speakerTrailing
        Row {
            id: trail
            readonly property var entry: {
                for (let p = parent; p; p = p.parent) if (p.entry !== undefined) return p.entry
                return ({})
            }
            spacing: 0
            FxSpinner {
                objectName: "speakerSpinner"
                visible: trail.entry.connecting === true
                anchors.verticalCenter: parent.verticalCenter
                size: 12
            }
            Item { visible: trail.entry.connecting === true; width: 10; height: 1 }
            SourceMark {
                visible: trail.entry.brand !== undefined
                anchors.verticalCenter: parent.verticalCenter
                kind: trail.entry.brand !== undefined ? trail.entry.brand : ""
                size: 22
            }
            FxText {
                objectName: "speakerMaker"
                visible: trail.entry.brand === undefined
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.small, 11, Fx.dim)
                text: trail.entry.maker !== undefined ? trail.entry.maker : ""
            }
        }
    }
}
