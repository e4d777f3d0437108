import QtQuick
import Kestrand

// The fix-match dialog: what fixing a match does, the Album and Artist fields with "Search", the
// matches the source offers (or the search's progress, failure or empty result), the apply's
// failure, and "Cancel" or "Fix match". Closes with true once a match was applied.
QtObject {
    id: launcher

    property var model: null
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    readonly property Connections finishing: Connections {
        target: launcher.model
        function onFinished() { if (launcher.route) launcher.route.close(true) }
    }

    property Component dialog: Component {
        FxDialog {
            objectName: "fixMatchDialog"
            readonly property var model: launcher.model
            alert: true
            Column {
                width: 560
                spacing: 0
                FxText {
                    objectName: "alertTitle"
                    width: parent.width
                    style: Fx.heading
                    text: "Fix match"
                }
                Item { width: 1; height: 12 }
                FxText {
                    objectName: "fixMatchExplanation"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13, Fx.sub)
                    text: launcher.model ? launcher.model.explanation : ""
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 14 }
                Row {
                    width: parent.width
                    spacing: 8
                    readonly property bool busy: launcher.model ? launcher.model.searching || launcher.model.applying : true
                    NameField {
                        objectName: "fixMatchTitle"
                        width: (parent.width - searchButton.width - 16) / 2
                        label: "Album"
                        text: launcher.model ? launcher.model.title : ""
                        onTextChanged: if (launcher.model) launcher.model.title = text
                        onSubmitted: if (launcher.model) launcher.model.search()
                    }
                    NameField {
                        objectName: "fixMatchArtist"
                        width: (parent.width - searchButton.width - 16) / 2
                        label: "Artist"
                        text: launcher.model ? launcher.model.artist : ""
                        onTextChanged: if (launcher.model) launcher.model.artist = text
                        onSubmitted: if (launcher.model) launcher.model.search()
                    }
                    FxPill {
                        id: searchButton
                        objectName: "fixMatchSearch"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "search"
                        label: "Search"
                        action: parent.busy ? null : () => launcher.model.search()
                    }
                }
                Item { width: 1; height: 12 }
                Item {
                    objectName: "fixMatchResults"
                    width: parent.width
                    readonly property string state_: launcher.model ? launcher.model.results : "searching"
                    height: Math.max(120, Math.min(300, state_ === "list" ? matchList.contentHeight : 120))
                    FxLoading {
                        anchors.fill: parent
                        visible: parent.state_ === "searching"
                    }
                    FxText {
                        objectName: "fixMatchMessage"
                        visible: parent.state_ === "failed" || parent.state_ === "empty"
                        anchors.centerIn: parent
                        width: parent.width - 24
                        horizontalAlignment: Text.AlignHCenter
                        style: Fx.derive(Fx.body, 13, Fx.sub)
                        text: !launcher.model ? "" : parent.state_ === "failed" ? launcher.model.searchFailure
                              : "Plex found no albums for that title and artist. Try a shorter title, or another artist."
                        wrapMode: Text.Wrap
                    }
                    ListView {
                        id: matchList
                        objectName: "fixMatchList"
                        anchors.fill: parent
                        visible: parent.state_ === "list"
                        clip: true
                        spacing: 4
                        model: launcher.model ? launcher.model.rows : []
                        delegate: Rectangle {
                            id: matchRow
                            objectName: "matchRow_" + index
                            readonly property bool chosen: launcher.model && launcher.model.chosen === index
                            width: ListView.view.width
                            height: rowText.implicitHeight + 18
                            radius: 8
                            color: chosen ? Fx.raised : rowHover.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                            border.width: chosen ? 1 : 0
                            border.color: Fx.accent
                            Column {
                                id: rowText
                                x: 12
                                y: 9
                                width: parent.width - 24 - score.width - 12
                                FxText {
                                    objectName: "matchTitle"
                                    width: parent.width
                                    style: Fx.derive(Fx.body, 13, Fx.text)
                                    text: modelData.title
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                FxText {
                                    objectName: "matchDetail"
                                    visible: modelData.detail !== ""
                                    width: parent.width
                                    style: Fx.derive(Fx.body, 12.5, Fx.sub)
                                    text: modelData.detail
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                            Mono {
                                id: score
                                objectName: "matchScore"
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                visible: modelData.score !== ""
                                text: modelData.score
                                size: 11
                                tint: Fx.sub
                            }
                            Hover { id: rowHover }
                            Tap { action: launcher.model && !launcher.model.applying ? () => launcher.model.choose(index) : null }
                        }
                    }
                }
                Item { width: 1; height: launcher.model && launcher.model.applyFailure !== "" ? 10 : 0 }
                FxText {
                    objectName: "fixMatchFailure"
                    visible: text !== ""
                    width: parent.width
                    style: Fx.derive(Fx.row, 12.5, Fx.warn)
                    text: launcher.model ? launcher.model.applyFailure : ""
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 16 }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    FxPill {
                        objectName: "fixMatchCancel"
                        label: "Cancel"
                        action: launcher.model && !launcher.model.applying ? () => launcher.route.close(false) : null
                    }
                    FxPill {
                        objectName: "fixMatchApply"
                        primary: true
                        label: launcher.model ? launcher.model.applyLabel : "Fix match"
                        action: launcher.model && launcher.model.canApply ? () => launcher.model.apply() : null
                    }
                }
            }
        }
    }
}
