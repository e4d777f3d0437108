import QtQuick
import Kestrand

// Shows its content as unavailable, greyed, while the library waits on sources.
Unavailable {
    id: whileWaiting
    property var appState: null
    property var filter: null
    unavailable: waitingOn.waiting
    desaturate: true

    WaitingOn {
        id: waitingOn
        appState: whileWaiting.appState
        filter: whileWaiting.filter
    }
}
