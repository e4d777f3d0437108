import QtQuick

// Makes the view a settings row, group or page gives ({ source, properties }); nothing for an
// empty source. The view is made again only when its source or properties change.
Loader {
    id: loader

    property var settingView: ({ source: "", properties: {} })

    readonly property string viewSource: settingView && settingView.source ? settingView.source.toString() : ""
    active: viewSource !== ""

    function load() {
        if (viewSource === "") {
            source = ""
            return
        }
        setSource(viewSource, settingView.properties || {})
    }
    onViewSourceChanged: load()
    Component.onCompleted: load()
}
