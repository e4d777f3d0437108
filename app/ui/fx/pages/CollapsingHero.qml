import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The large header of a detail page, pinned over the page's scroll view (`flickable`): expanded
// it shows the art tile, the eyebrow over a big title, the details and the actions over a backdrop
// of the artwork's colours or a wide photo; as the page scrolls it shrinks into an 80 px bar with
// the bar actions beside the title. The page's content starts `extent` below the top of its
// scroll view (the hero's expanded height), and a HeroFoldRoom ends it.
Item {
    id: hero

    property url art
    property url photo
    property Component artTile: null // gets `changeable`: true only while fully expanded
    property string eyebrow: ""
    property string title: ""
    property var onTitleTap: null
    property Component details: null
    property Component actions: null
    property Component barActions: null
    property real artSize: 232
    property bool circleArt: false
    property bool pinned: false
    property Component library: null
    property HeroSpillLink spillLink: null
    property Flickable flickable: null

    readonly property real barHeight: 80
    readonly property real extent: prototype.height + 36 // E, the measured expanded height
    readonly property real offset: flickable ? Math.max(0, flickable.contentY - flickable.originY) : 0
    readonly property real currentHeight: Math.max(barHeight, extent - offset)
    readonly property real t: FxHero.fraction(extent, currentHeight)
    readonly property bool hasPhoto: photo.toString() !== ""
    readonly property real spilt: spillLink && hasPhoto ? 180 : 0
    readonly property bool hasSeam: spilt > 0 && t < 1
    readonly property real seamAt: FxHero.seam(currentHeight, Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    property bool photoReady: false
    onHasPhotoChanged: if (!hasPhoto) photoReady = false

    width: parent ? parent.width : 0
    height: currentHeight
    z: 5

    // After the frame the spill learns the photo and the expanded height.
    onExtentChanged: tellSpill()
    onPhotoChanged: tellSpill()
    Component.onCompleted: tellSpill()
    function tellSpill() {
        Qt.callLater(() => { if (hero.spillLink) hero.spillLink.set(hero.photo, hero.extent) })
    }

    // The prototype measures the expanded height: the content at t = 0, without decoration. It
    // stays visible (positioners leave out hidden children, so a hidden one would measure no
    // text) but is not drawn and takes no input.
    HeroContent {
        id: prototype
        opacity: 0
        enabled: false
        owner: hero
        fraction: 0
        prototype: true
        width: hero.width
        Accessible.ignored: true
    }

    Rectangle {
        objectName: "heroBase"
        width: parent.width
        height: hero.hasSeam ? hero.seamAt : hero.currentHeight
        color: Fx.panel
    }

    Item {
        objectName: "heroPicture"
        width: parent.width
        height: hero.hasSeam ? hero.seamAt : hero.currentHeight - 1
        clip: true
        Item {
            width: parent.width
            height: Math.max(hero.extent, hero.currentHeight) + hero.spilt
            // The colour backdrop stays under the photo until the photo has faded in, then goes.
            Loader {
                anchors.fill: parent
                active: !hero.hasPhoto || !hero.photoReady
                sourceComponent: ArtBackdrop {
                    objectName: "heroBackdrop"
                    uri: hero.art
                    strength: 0.62
                    speed: 0.22
                }
            }
            Loader {
                anchors.fill: parent
                active: hero.hasPhoto
                sourceComponent: HeroPhoto {
                    objectName: "heroPhoto"
                    uri: hero.photo
                    ready: () => hero.photoReady = true
                    opacity: FxHero.photoAt(hero.t)
                }
            }
        }
    }

    // Scrim in the panel colour.
    Item {
        objectName: "heroScrim"
        width: parent.width
        height: hero.hasSeam ? hero.seamAt : hero.currentHeight
        clip: hero.hasSeam
        FadeStrip {
            width: parent.width
            height: hero.hasSeam ? 2 + hero.currentHeight : hero.currentHeight
            colour: Fx.panel
            stops: hero.hasSeam ? FxHero.heroFade(hero.extent, hero.t, hero.currentHeight)
                 : hero.spilt > 0 ? FxHero.heroFade(hero.extent, hero.t, -1)
                 : [{ position: 0, alpha: 0 }, { position: 0.55, alpha: 0.55 }, { position: 1, alpha: 1 }]
        }
    }

    HeroContent {
        objectName: "heroContent"
        owner: hero
        fraction: hero.t
        width: parent.width
        anchors.bottom: parent.bottom
    }

    Loader {
        objectName: "heroLibrary"
        active: hero.library !== null && hero.t < 0.35
        sourceComponent: hero.library
        anchors.right: parent.right
        anchors.rightMargin: 32
        y: 36 - (hero.extent - hero.currentHeight)
        opacity: FxHero.libraryTag(hero.t)
        enabled: false
    }

    Rectangle {
        objectName: "heroRule"
        visible: hero.pinned && hero.t >= 1
        width: parent.width
        height: 1
        anchors.bottom: parent.bottom
        color: Fx.divider
    }

    PinnedShadow {
        visible: hero.pinned && overlap > 0
        anchors.top: parent.bottom
        width: parent.width
        overlap: Math.max(0, hero.offset - (hero.extent - hero.barHeight))
    }

    component HeroContent: Item {
        id: content
        property Item owner: null
        property real fraction: 0
        property bool prototype: false
        readonly property real ft: fraction
        readonly property real edge: FxHero.artEdge(content.owner.artSize, ft)
        readonly property real bottomInset: FxHero.lerp(40, 16, ft)
        readonly property var heroStyle: Fx.pageHero
        readonly property real titleSize: FxHero.titleSize(heroStyle.size, ft)
        readonly property real barLine: Math.max(24 * heroStyle.lineHeight / heroStyle.size, 32)
        readonly property var eyebrowFold: FxHero.fold("eyebrow", ft)
        readonly property var detailsFold: FxHero.fold("details", ft)
        readonly property var actionsFold: FxHero.fold("actions", ft)
        readonly property var barFold: FxHero.fold("bar", ft)

        height: Math.max(edge, column.height) + bottomInset

        Item {
            id: artBox
            objectName: content.prototype ? "" : "heroArt"
            x: 32
            width: content.edge
            height: content.edge
            Loader {
                active: !content.prototype && GraphicsInfo.api !== GraphicsInfo.Software
                anchors.fill: parent
                sourceComponent: RectangularGlow {
                    y: FxHero.lerp(22, 4, content.ft)
                    glowRadius: FxHero.lerp(50, 14, content.ft) / 2
                    spread: 0
                    cornerRadius: (content.owner.circleArt ? content.edge / 2 : 8) + glowRadius
                    color: Qt.rgba(0, 0, 0, 0.45)
                }
            }
            Loader {
                id: tile
                active: !content.prototype && content.owner.artTile !== null
                anchors.fill: parent
                sourceComponent: content.owner.artTile
                onLoaded: item.changeable = Qt.binding(() => content.ft === 0)
            }
        }

        Column {
            id: column
            objectName: content.prototype ? "" : "heroText"
            x: artBox.x + artBox.width + FxHero.lerp(32, 16, content.ft)
            width: Math.max(0, content.width - x - 32)
            // At least as tall as the art, its children pushed to the bottom.
            y: Math.max(0, content.edge - implicitHeight)

            HeroFold {
                objectName: content.prototype ? "" : "heroEyebrow"
                width: column.width
                alignment: Qt.AlignBottom | Qt.AlignLeft
                factor: content.eyebrowFold.size
                opacity: content.eyebrowFold.opacity
                Item {
                    implicitWidth: eyebrowLabel.implicitWidth
                    implicitHeight: eyebrowLabel.implicitHeight + 12
                    FxLabel { id: eyebrowLabel; label: content.owner.eyebrow }
                }
            }

            Item {
                width: column.width
                height: Math.max(titleText.height, content.prototype ? 0 : barFoldBox.height)
                Text {
                    id: titleText
                    objectName: content.prototype ? "" : "heroTitle"
                    readonly property real room: column.width - (content.prototype ? 0 : barFoldBox.width)
                    width: Math.min(implicitWidth, Math.max(0, room))
                    text: content.owner.title
                    textFormat: Text.PlainText
                    color: content.heroStyle.colour
                    font.family: content.heroStyle.font.family
                    font.weight: content.heroStyle.font.weight
                    font.pixelSize: content.titleSize
                    font.letterSpacing: content.heroStyle.letterSpacing * content.titleSize / content.heroStyle.size
                    lineHeightMode: Text.FixedHeight
                    lineHeight: content.titleSize * content.heroStyle.lineHeight / content.heroStyle.size
                    wrapMode: Text.Wrap
                    maximumLineCount: FxHero.titleLines(content.ft)
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                    Tap { action: content.owner.onTitleTap }
                }
                HeroFold {
                    id: barFoldBox
                    objectName: content.prototype ? "" : "heroBarActions"
                    visible: !content.prototype
                    vertical: false
                    clipContent: false
                    alignment: Qt.AlignVCenter | Qt.AlignRight
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    factor: content.barFold.size
                    opacity: content.barFold.opacity
                    pointer: content.barFold.size === 1
                    Item {
                        implicitWidth: barLoader.implicitWidth + 16
                        implicitHeight: 32
                        Loader {
                            id: barLoader
                            active: !content.prototype && content.owner.barActions !== null
                            sourceComponent: content.owner.barActions
                            x: 16 + (1 - content.barFold.opacity) * 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            HeroFold {
                objectName: content.prototype ? "" : "heroDetails"
                width: column.width
                alignment: Qt.AlignTop | Qt.AlignLeft
                factor: content.detailsFold.size
                opacity: content.detailsFold.opacity
                Loader { sourceComponent: content.owner.details; width: column.width }
            }

            HeroFold {
                objectName: content.prototype ? "" : "heroActions"
                width: column.width
                alignment: Qt.AlignTop | Qt.AlignLeft
                factor: content.actionsFold.size
                opacity: content.actionsFold.opacity
                pointer: content.barFold.size < 1
                Item {
                    implicitWidth: actionsLoader.implicitWidth
                    implicitHeight: actionsLoader.implicitHeight + 18
                    Loader { id: actionsLoader; y: 18; sourceComponent: content.owner.actions }
                }
            }

            Item {
                width: 1
                height: (48 - content.barLine) / 2 * content.ft
            }
        }
    }
}
