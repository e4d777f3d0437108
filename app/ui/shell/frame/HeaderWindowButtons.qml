import QtQuick
import Kestrand

// Minimize, maximize or restore (when maximizable) and close. The maximize button follows the
// window, also when the desktop maximizes it.
Row {
    id: buttons
    property bool maximizable: true
    WindowCaption {
        id: caption
        item: buttons
    }
    CaptionButton {
        objectName: "minimizeButton"
        glyph: "minus"
        accessibleName: "Minimize"
        action: () => caption.minimise()
    }
    CaptionButton {
        objectName: "maximizeButton"
        visible: buttons.maximizable
        glyph: caption.maximised ? "restore" : "maximize"
        accessibleName: caption.maximised ? "Restore" : "Maximize"
        action: () => caption.toggleMaximised()
    }
    CaptionButton {
        objectName: "closeButton"
        glyph: "close"
        destructive: true
        accessibleName: "Close"
        action: () => caption.close()
    }
}
