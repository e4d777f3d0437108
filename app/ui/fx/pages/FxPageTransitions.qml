import QtQuick
import QtQuick.Controls
import Kestrand

// The page transitions of a StackView: an entering page fades in over 15 % to 100 % of the
// route's time and slides up from 2 % of its height; a covered page shrinks to 0.97 while a veil
// in `panel` sinks it into the panel colour. Set `view` and assign the transitions.
QtObject {
    id: transitions
    property StackView view: null
    property int duration: 300

    property Transition enter: Transition {
        NumberAnimation { property: "fxEnter"; from: 0; to: 1; duration: transitions.duration }
    }
    property Transition cover: Transition {
        NumberAnimation { property: "fxCover"; from: 0; to: 1; duration: transitions.duration }
    }
    property Transition uncover: Transition {
        NumberAnimation { property: "fxCover"; from: 1; to: 0; duration: transitions.duration }
    }
    property Transition leave: Transition {
        NumberAnimation { property: "fxEnter"; from: 1; to: 0; duration: transitions.duration }
    }
}
