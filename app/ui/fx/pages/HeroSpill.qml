import QtQuick
import Kestrand

// Wraps a detail page's scroll view and lets the hero's photo run on 180 px below the hero,
// behind the page's content, fading into the panel; it is gone once the hero has folded.
Item {
    id: spill
    property HeroSpillLink link: null
    property Flickable flickable: null
    default property alias content: holder.data

    readonly property real extent: link ? link.extent : 0
    readonly property url photo: link ? link.photo : ""
    readonly property real offset: flickable ? Math.max(0, flickable.contentY - flickable.originY) : 0
    readonly property real t: extent <= 80 ? 1 : Math.min(1, Math.max(0, offset / (extent - 80)))
    readonly property real bandBottom: extent - offset + 180
    readonly property bool drawn: photo.toString() !== "" && extent > 0 && bandBottom > 0 && t < 1
    readonly property real seamAt: FxHero.seam(extent - offset, Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)

    Item {
        objectName: "heroSpillBand"
        visible: spill.drawn
        enabled: false
        opacity: FxHero.photoAt(spill.t)
        y: spill.seamAt
        width: spill.width
        height: Math.max(0, spill.bandBottom - spill.seamAt)
        clip: true
        Loader {
            active: spill.drawn
            y: -spill.seamAt
            width: spill.width
            height: spill.extent + 180
            sourceComponent: HeroPhoto { uri: spill.photo }
        }
        FadeStrip {
            y: spill.extent - spill.offset - 2 - spill.seamAt
            width: spill.width
            height: 182
            colour: Fx.panel
            stops: FxHero.spillFade(spill.extent, spill.t)
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
