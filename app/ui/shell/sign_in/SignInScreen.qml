import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import Kestrand

// "Where is your music?": the header over a body centred on the darkest background, with the four
// kinds of source as cards, or the waiting panel while the Plex sign-in runs in the browser.
Item {
    id: screen
    objectName: "signInScreen"
    readonly property alias model: signIn
    // Where Qt's own folder picker shows, for the keys and the highlight the kit gives it.
    readonly property Item overlayLayer: T.Overlay.overlay
    readonly property var shownState: typeof stores !== "undefined" && stores ? stores.reach("AppState") : null

    SignInModel {
        id: signIn
        objectName: "signInModel"
        appState: screen.shownState
        onFolderAsked: {
            // Qt's own picker gets the kit's keys even before any dialog of ours has opened here.
            FxDialogHost.highlightInPicker(screen.overlayLayer, signIn.pickerFolder)
            folderPicker.currentFolder = signIn.pickerParent
            folderPicker.selectedFolder = signIn.pickerFolder
            folderPicker.open()
        }
    }

    // "Add from a NAS or PC" of the folder card.
    AddShareDialog {
        id: addShare
        appState: screen.shownState
    }
    // The server cards' "Connect", with the card's kinds.
    Component {
        id: addServer
        AddServerDialog {}
    }
    Connections {
        target: SourceDialogRequests
        function onShareAsked() { if (screen.visible) addShare.open(screen) }
        function onServerAsked(kinds) {
            if (!screen.visible) return
            const launcher = addServer.createObject(screen, { appState: screen.shownState, kinds: kinds })
            const route = launcher.open(screen)
            if (route) route.finished.connect(() => launcher.destroy())
            else launcher.destroy()
        }
    }

    // The desktop's folder picker, or where it has none, Qt's own in the window's dark palette.
    FolderDialog {
        id: folderPicker
        objectName: "folderPicker"
        title: "Add folder"
        onAccepted: signIn.addFolder(selectedFolder)
    }

    Rectangle {
        anchors.fill: parent
        color: Fx.base
    }

    Loader {
        id: header
        objectName: "signInHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        sourceComponent: typeof screens !== "undefined" && screens ? screens.of("AppHeader") : null
        onLoaded: if (item.hasOwnProperty("showMark")) item.showMark = false
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, body.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            objectName: "signInBody"
            width: Math.min(920, scroller.width - 64)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Row {
                objectName: "brandRow"
                spacing: 10
                height: 20
                SvgPicture {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/brand/mark-dark.svg"
                    height: 20
                    width: implicitWidth
                }
                SvgPicture {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/brand/wordmark-dark.svg"
                    height: 13
                    width: implicitWidth
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Kestrand"
                }
            }
            Item { width: 1; height: 36 }
            FxLabel {
                objectName: "signInKicker"
                label: signIn.kicker
                color: Fx.accent
            }
            Item { width: 1; height: 10 }
            FxText {
                objectName: "signInHeadline"
                width: body.width
                style: Fx.displayStyle
                wrapMode: Text.Wrap
                text: signIn.headline
            }
            Item { width: 1; height: 12 }
            FxText {
                objectName: "signInSubText"
                width: body.width
                style: Fx.derive(Fx.body, 14, Fx.sub)
                wrapMode: Text.Wrap
                text: signIn.subText
            }
            Item { width: 1; height: 32 }

            // The waiting panel of the PIN sign-in.
            Rectangle {
                id: panel
                objectName: "pinPanel"
                visible: signIn.waiting
                width: Math.min(body.width, 520)
                height: visible ? panelColumn.implicitHeight + 48 : 0
                radius: 14
                color: Fx.panel
                border.width: 1
                border.color: Fx.divider

                Column {
                    id: panelColumn
                    x: 24
                    y: 24
                    width: panel.width - 48
                    spacing: 12
                    FxSpinner {
                        objectName: "pinSpinner"
                        size: 22
                        stroke: 2
                        color: Fx.accent
                    }
                    FxText {
                        width: parent.width
                        style: Fx.derive(Fx.body, 15, Fx.text, 600)
                        wrapMode: Text.Wrap
                        text: "Finish signing in in your browser"
                    }
                    FxText {
                        objectName: "pinPanelLine"
                        width: parent.width
                        style: Fx.derive(Fx.body, 13, Fx.sub)
                        wrapMode: Text.Wrap
                        text: signIn.panelLine
                    }
                    Row {
                        spacing: 8
                        topPadding: 4
                        FxPill {
                            objectName: "openLinkButton"
                            compact: true
                            label: "Open link"
                            icon: "externalLink"
                            action: signIn.linkKnown ? () => signIn.openLink() : null
                        }
                        FxPill {
                            objectName: "copyLinkButton"
                            compact: true
                            label: "Copy link"
                            icon: "copy"
                            action: signIn.linkKnown ? () => { if (signIn.copyLink()) copiedToast.show() } : null
                        }
                        FxPill {
                            objectName: "cancelSignInButton"
                            compact: true
                            label: "Cancel"
                            action: () => signIn.cancel()
                        }
                    }
                }
            }

            // The four cards, of equal width and of the height of the tallest.
            Row {
                id: cardRow
                objectName: "sourceCards"
                visible: !signIn.waiting
                spacing: 14
                readonly property real cardWidth: (body.width - 3 * spacing) / 4
                property real tallest: 0
                height: visible ? tallest : 0
                function measure() {
                    let most = 0
                    for (let i = 0; i < cards.count; ++i) {
                        const card = cards.itemAt(i)
                        if (card) most = Math.max(most, card.contentHeight)
                    }
                    tallest = most
                }
                Repeater {
                    id: cards
                    model: signIn.cards
                    delegate: SignInSourceCard {
                        required property var modelData
                        card: modelData
                        screenModel: signIn
                        width: cardRow.cardWidth
                        height: cardRow.tallest
                        onContentHeightChanged: cardRow.measure()
                        Component.onCompleted: cardRow.measure()
                    }
                }
            }

            Item { width: 1; height: signIn.error !== "" ? 18 : 0 }
            FxText {
                objectName: "signInError"
                visible: signIn.error !== ""
                width: body.width
                style: Fx.derive(Fx.body, 13, Fx.warn)
                wrapMode: Text.Wrap
                text: signIn.error
            }

            Item { width: 1; height: signIn.showRetry ? 22 : 0 }
            Row {
                objectName: "retryRow"
                visible: signIn.showRetry
                spacing: 12
                width: body.width
                FxPill {
                    id: retryButton
                    objectName: "retryButton"
                    compact: true
                    icon: "refresh"
                    label: signIn.retryLabel
                    action: signIn.retryEnabled ? () => signIn.retry() : null
                }
                FxText {
                    objectName: "savedServerNames"
                    anchors.verticalCenter: retryButton.verticalCenter
                    width: parent.width - retryButton.width - parent.spacing
                    style: Fx.derive(Fx.body, 13, Fx.sub)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: signIn.serverNames
                }
            }
        }
    }

    // "Link copied", at the bottom for 4 s.
    Item {
        id: copiedToast
        objectName: "linkCopiedToast"
        function show() { shownFor.restart() }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: toastText.implicitWidth + 32
        height: 40
        visible: shownFor.running
        Timer { id: shownFor; interval: 4000 }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Fx.raisedHigh
            border.width: 1
            border.color: Qt.rgba(Fx.accent.r, Fx.accent.g, Fx.accent.b, 0.6)
        }
        FxText {
            id: toastText
            anchors.centerIn: parent
            style: Fx.derive(Fx.body, 13.5, Fx.text, 500)
            text: "Link copied"
        }
    }
}
