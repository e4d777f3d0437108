import QtQuick
import Kestrand

// The search palette as SearchPaletteHost opens it: the options it was given, and the dialog
// route its view lives in. The view makes the palette's model and closes the route when the
// model asks.
QtObject {
    id: opener

    property var pages: null
    property var navigator: null
    property string scope: "all"
    property bool centered: false
    property var addTo: null
    // The here scope is that of the navigator's top playlist page.
    property bool here: false
    property var openWith: null  // onOpen: (artist, album, playlist)
    property var afterAdd: null  // onAdded: ()
    property var route: null

    function open(anchor) {
        route = FxDialogHost.showDialog(anchor, dialog)
        return route
    }

    property Component dialog: Component {
        SearchPaletteView { launcher: opener }
    }
}
