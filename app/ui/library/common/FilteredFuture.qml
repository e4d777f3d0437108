import QtQuick
import Kestrand

// A library page's content over its query (a FilteredQuery, which the page's view-model makes):
// the loading indicator until a run has ended, the error view when the newest run failed, and
// otherwise the page's content, which stays as it is while a later run is pending. Being made
// counts as being shown: the first run starts then.
Item {
    id: filtered

    property FilteredQuery query: null
    property Component content: null
    readonly property bool showsContent: query !== null && !query.waiting && !query.failed

    onQueryChanged: if (query) query.start()

    FxLoading {
        objectName: "filteredLoading"
        anchors.fill: parent
        visible: filtered.query === null || filtered.query.waiting
    }
    FxError {
        objectName: "filteredError"
        anchors.fill: parent
        visible: filtered.query !== null && !filtered.query.waiting && filtered.query.failed
        error: filtered.query && filtered.query.failed ? filtered.query.error : ({ title: "", hint: "" })
    }
    Loader {
        objectName: "filteredContent"
        anchors.fill: parent
        active: filtered.showsContent
        sourceComponent: filtered.content
    }
}
